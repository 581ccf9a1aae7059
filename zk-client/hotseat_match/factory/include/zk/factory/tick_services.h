// The services a running match hands to the engine tick: the production forms of the tick's
// computer player (its world, holder constraints and weapon evaluation), world obstacles, actor step
// and death scenes, over the match's footprints and sprites, with the turn cycle's services for
// settlement.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "zk/engine/projectile_record.h"
#include "zk/engine/tick.h"
#include "zk/factory/step_settings.h"

namespace zk::masks {
struct MatchFootprints;
}
namespace zk::sim {
class MatchSpriteTable;
}
namespace zk::engine {
class TurnSettlementServices;
struct CursorGirderImages;
struct MatchEngine;
struct StrikeAim;
}  // namespace zk::engine

namespace zk::factory {

class EngineTurnSettlement;
class MatchTargetCursorWorld;

// The obstacle rows of the world objects: one per live world body of the table (a weapon body only
// while it carries a mine part), whose kind and category are the body's contact category (13 an
// initial mine or a weapon body, 20 an anonymous object, 14 a crate, 23 an oil drum), with its
// position, velocity and record index. A footprint the match lacks is the footprint's sentence.
[[nodiscard]] std::expected<std::vector<engine::ObstacleEntry>, base::TextError> world_object_obstacles(
    const engine::ProjectileTable& table, const masks::MatchFootprints& footprints);

class EngineTickServices final : public engine::TickServices {
 public:
  // The references must outlive the services; `turns` is the turn cycle's services, `girders` the
  // match's girder bank (none: the match has no girders), `drown_provider` the prepared provider of
  // the "Water" sprite wdrown.spr (none: a tumbet that starts to drown stops the tick with the
  // drowning step's sentence).
  EngineTickServices(const masks::MatchFootprints& footprints, sim::MatchSpriteTable& sprites,
                     engine::TurnSettlementServices& turns, const engine::GirderStamper* girders = nullptr,
                     std::optional<sim::ProviderEntry> drown_provider = std::nullopt);
  // The same with everything the preparation settles for the steps (`settings.captions` must outlive
  // the services too).
  EngineTickServices(const masks::MatchFootprints& footprints, sim::MatchSpriteTable& sprites,
                     engine::TurnSettlementServices& turns, const engine::GirderStamper* girders,
                     TickServiceSettings settings);
  // The same over the match assembly's own turn cycle, whose turn starts then reach the controls'
  // records these services keep (the remembered weapon's activation arms it in them).
  EngineTickServices(const masks::MatchFootprints& footprints, sim::MatchSpriteTable& sprites,
                     EngineTurnSettlement& turns, const engine::GirderStamper* girders = nullptr,
                     std::optional<sim::ProviderEntry> drown_provider = std::nullopt);
  EngineTickServices(const masks::MatchFootprints& footprints, sim::MatchSpriteTable& sprites,
                     EngineTurnSettlement& turns, const engine::GirderStamper* girders,
                     TickServiceSettings settings);
  EngineTickServices(const EngineTickServices&) = delete;
  EngineTickServices& operator=(const EngineTickServices&) = delete;
  ~EngineTickServices() override;

  [[nodiscard]] std::shared_ptr<engine::CpuPlayerRecord> copy_cpu_record(
      const engine::CpuPlayerRecord& record) override;
  [[nodiscard]] std::expected<std::vector<engine::MatchCommand>, base::TextError> step_computer_player(
      engine::TickWorld& world, const engine::SlotTable& actors,
      const sim::ActorTableTrailer& trailer) override;
  [[nodiscard]] std::expected<std::vector<engine::ObstacleEntry>, base::TextError> collect_world_obstacles(
      const engine::TickWorld& world) override;
  [[nodiscard]] const engine::GirderStamper* girder_stamper() override;
  [[nodiscard]] std::span<const engine::ActorStepWeapon> actor_step_weapons() override;
  [[nodiscard]] engine::ActorStepServices& actor_step_services(engine::TickWorld& world) override;
  [[nodiscard]] engine::DeathSceneServices* death_scene_services(engine::TickWorld& world) override;
  [[nodiscard]] const sim::MoverCollisionView* movement_view() override;
  [[nodiscard]] engine::RopeVisitWorld* rope_visit_world(engine::TickWorld& world) override;
  [[nodiscard]] std::optional<engine::AimChoices> aim_choices(std::uint64_t slot) const override;
  // The draw pairs and idle requests of the controls (zk_controls' step_control_draws) over the
  // armed weapons these services keep, with a fresh working journal for the visit.
  [[nodiscard]] std::expected<std::size_t, base::TextError> step_presentation_controls(
      engine::MatchEngine& engine, bool enable, bool short_request) override;
  // The refusal of a Girder target at (x, y) (16.16) for the tumbet in `slot`, with the girder
  // variant these services hold for it; none when the girder fits there (terrain_tool_wiring.h).
  [[nodiscard]] std::optional<std::string> girder_target_refusal(const engine::MatchEngine& engine,
                                                                 std::uint64_t slot, std::int32_t x,
                                                                 std::int32_t y) const;
  // The controls' choices of every actor slot that the match view shows and the engine does not
  // keep: the chosen world target with its strike direction (the records stay where they are for
  // the life of the services, changed in place after every tick), and the girder variant of the
  // armed weapon as it stands now (the controls keep it beside the rest of the armed weapon).
  [[nodiscard]] std::span<const engine::StrikeAim, sim::kActorSlots> chosen_targets() const noexcept;
  [[nodiscard]] std::array<std::int32_t, sim::kActorSlots> girder_variants() const noexcept;
  // The target cursor's world over `engine` (the engine these services tick) with the controls'
  // records these services keep and the match's footprints; `girders` are the match's girder images.
  // The engine, the girder images and these services must outlive it.
  [[nodiscard]] std::unique_ptr<MatchTargetCursorWorld> target_cursor_world(
      const engine::MatchEngine& engine, const engine::CursorGirderImages& girders) const;
  [[nodiscard]] std::expected<void, base::TextError> step_homing_constructors(
      engine::SlotTable& actors, sim::ActorTableTrailer& trailer, engine::TickWorld& world) override;
  [[nodiscard]] std::expected<void, base::TextError> settle_turn(
      engine::SlotTable& actors, sim::ActorTableTrailer& trailer, engine::TickWorld& world,
      const engine::TickMovementContext& context) override;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace zk::factory
