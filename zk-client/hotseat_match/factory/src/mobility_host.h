// The mobility tools of the match: the engine's tool input reaches the tools of zk_mobility_tools and
// the controls' mobility lifecycle through MatchMobilityHost, and the principal step runs the
// lifecycle of a tumbet whose tool is under way. Each call builds the tools' context over the tick's
// records for the one slot it borrows.
//
// Weapons fired while a tumbet hangs from its tool: a throw, a drop of an animal, a strike with a
// carrier or without, the Nuclear Bomb, the Teleport, the Girder and the Pneumatic Drill are carried
// out by the hanging uses (hanging_wiring.h) the command dispatch lends the host; a placed explosive
// is the placed explosives' own. A host without the hanging uses refuses such a use with the
// sentence of its row in hanging_uses.h.
#pragma once

#include <cstdint>
#include <expected>
#include <string_view>
#include <vector>

#include "principal_services_detail.h"
#include "zk/controls/mobility_lifecycle.h"
#include "zk/engine/actor_access.h"
#include "zk/engine/actor_modes.h"
#include "zk/engine/mobility_input.h"
#include "zk/factory/hanging_uses.h"
#include "zk/mobility_tools/mobility_tools.h"

namespace zk::factory {

class MatchHangingUses;

// The weapon and tool services of the mode switch: the weapon state an aim clears and the detach of
// an installed tool.
class MatchMobilityServices final : public engine::MobilityToolServices {
 public:
  MatchMobilityServices(engine::EngineInventory& inventory,
                        std::span<mobility_tools::MobilityRecord> mobility) noexcept
      : inventory_(&inventory), mobility_(mobility) {}
  void clear_slot_weapon_state(std::uint64_t slot) override;
  [[nodiscard]] std::expected<void, base::TextError> detach_installed_tool(engine::ActorTable& actors,
                                                                           engine::RequestJournal& journal,
                                                                           std::uint64_t slot) override;

 private:
  engine::EngineInventory* inventory_;
  std::span<mobility_tools::MobilityRecord> mobility_;
};

// The records a mobility context is built over (all borrowed for the call).
struct MobilityRecords {
  engine::ActorTable* actors = nullptr;
  engine::RequestJournal* journal = nullptr;
  engine::EngineInventory* inventory = nullptr;
  std::span<mobility_tools::MobilityRecord> mobility{};  // one record per actor slot
  sim::TurnRecord* turn = nullptr;
  bool* weapon_used = nullptr;
  std::span<const weapons::ConfiguredWeapon> weapons{};
  sim::MatchSpriteTable* sprites = nullptr;
  std::span<engine::StrikeAim> targets{};
  engine::ActorTerrain terrain{};
};

// A mobility context bound to one slot, with its mode switch and the controls' steps.
class BoundMobility {
 public:
  BoundMobility(const MobilityRecords& records, std::uint64_t slot);
  BoundMobility(const BoundMobility&) = delete;
  BoundMobility& operator=(const BoundMobility&) = delete;
  [[nodiscard]] mobility_tools::MobilityContext& context() noexcept { return context_; }
  [[nodiscard]] engine::MobilityToolContext& mode_switch() noexcept { return mode_switch_; }

 private:
  MatchMobilityServices services_;
  principal_detail::MatchActorModes mode_services_;
  engine::ModeContext modes_{};
  engine::MobilityToolContext mode_switch_{};
  std::vector<mobility_tools::LaunchReceipt> receipts_{};
  mobility_tools::MobilityContext context_{};
  controls::ControlsMobility controls_;
};

// The engine's MobilityToolHost over a bound context.
class MatchMobilityHost final : public engine::MobilityToolHost {
 public:
  // `hanging`, when set, carries out the uses of the selected weapon from the tool.
  explicit MatchMobilityHost(BoundMobility& bound, MatchHangingUses* hanging = nullptr) noexcept
      : bound_(&bound), hanging_(hanging) {}
  std::expected<sim::MovementMode, base::TextError> mobility_context_tool(std::uint64_t slot) override;
  std::expected<std::int32_t, base::TextError> mobility_context_control(std::uint64_t slot) override;
  std::expected<void, base::TextError> apply_mobility_control(std::uint64_t slot,
                                                              sim::MovementMode mode) override;
  std::expected<void, base::TextError> end_tool_control(std::uint64_t slot) override;
  std::expected<void, base::TextError> start_installed_tool(std::uint64_t slot) override;
  std::expected<engine::InstalledToolRecord, base::TextError> installed_tool_record(
      std::uint64_t slot) override;
  std::expected<void, base::TextError> fire_mobility_tool(std::uint64_t slot) override;
  std::expected<void, base::TextError> store_installed_tool_words(
      std::uint64_t slot, const engine::InstalledToolRecord& record) override;
  std::expected<void, base::TextError> shared_tool_control(std::uint64_t slot) override;
  std::expected<void, base::TextError> deploy_installed_placed_actor(std::uint64_t slot) override;
  std::expected<void, base::TextError> admit_strike_target(std::uint64_t slot) override;
  std::expected<sim::ProviderEntry, base::TextError> lookup_match_sprite(std::uint32_t sprite,
                                                                         std::int32_t phase) override;

 private:
  BoundMobility* bound_;
  MatchHangingUses* hanging_;
};

}  // namespace zk::factory

namespace zk::engine {
struct ActorStepWorld;
struct StepTerrain;
struct TickWorld;
}  // namespace zk::engine

namespace zk::factory {

struct MatchStepResources;

// The lifecycle of the slot's mobility tool for this tick, when one is under way (nothing
// otherwise). It runs with every standing tumbet's per-tick steps, before its charged launch.
[[nodiscard]] std::expected<void, engine::MovementSessionError> step_match_mobility(
    engine::ActorStepWorld& world, engine::ActorTable& actors, std::uint64_t slot, engine::TickWorld& tick,
    const MatchStepResources& resources, std::span<engine::StrikeAim> targets,
    std::span<mobility_tools::MobilityRecord> mobility);

}  // namespace zk::factory
