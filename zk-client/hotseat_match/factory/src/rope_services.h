// The ninja rope of the match over the rope host (zk_rope_host): the rope context of one call over
// the tick world's records, the command step of the rope, and the engine's rope visits (the growth
// and hooking of a flying rope, the idle rope step, the synchronous visit of a tumbet on the rope),
// whose host services are the rope host's operations.
//
// The rope sprite table, the rope-use receipts and the rope activity flag have no reader in the match
// beyond the operation that writes them; they live for the call. A throw, a drop of an animal, a
// strike, the Nuclear Bomb, the Teleport, the Girder and the Pneumatic Drill from the rope are carried
// out by the hanging uses (hanging_wiring.h) the command dispatch lends the call; a call without them
// (the rope visits) refuses such a use with the sentence of its row in hanging_uses.h.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <string_view>
#include <vector>

#include "principal_services_detail.h"
#include "zk/engine/actor_modes.h"
#include "zk/engine/principal_visits.h"
#include "zk/engine/rope_operations.h"
#include "zk/factory/hanging_uses.h"
#include "zk/rope_host/rope_host.h"
#include "zk/sim/trig.h"

namespace zk::configuration {
struct MatchConfiguration;
}
namespace zk::masks {
struct MatchFootprints;
}
namespace zk::engine {
struct ActorStepInventory;
struct CommandWorld;
struct TickWorld;
}  // namespace zk::engine

namespace zk::factory {

class MatchHangingUses;
struct MatchStepResources;

// The records one rope call works on.
struct RopeCallRecords {
  engine::ActorTable* actors = nullptr;
  engine::RequestJournal* journal = nullptr;
  engine::EngineInventory* inventory = nullptr;
  sim::TurnRecord* turn = nullptr;
  const configuration::MatchConfiguration* configuration = nullptr;
  sim::MatchSpriteTable* sprites = nullptr;
  // The uses of the selected weapon from the rope that the match carries out (none outside the
  // command dispatch: the rope visits fire nothing).
  MatchHangingUses* hanging = nullptr;
  // The actor step's records, where the aim on the ground is kept (none for the rope visits).
  engine::ActorStepInventory* actor_inventory = nullptr;
};

// The uses from the rope that other layers would carry out.
class MatchRopeUses final : public rope_host::RopeHostServices {
 public:
  [[nodiscard]] std::expected<void, base::TextError> recover_actor_on_staged_terrain(
      std::uint64_t slot, std::uint64_t word, bool recover_weapon) override;
  [[nodiscard]] std::expected<void, base::TextError> attached_throw(std::uint64_t slot) override;
  [[nodiscard]] std::expected<void, base::TextError> drop_from_rope(std::uint64_t slot) override;
  [[nodiscard]] std::expected<void, base::TextError> strike_from_rope(std::uint64_t slot) override;
  [[nodiscard]] std::expected<void, base::TextError> attached_tool_host(std::uint64_t slot) override;
  [[nodiscard]] std::expected<void, base::TextError> attached_teleport(std::uint64_t slot) override;

  // The hanging uses and the rope context of the call they run in.
  void bind(MatchHangingUses* hanging, rope_host::RopeContext* context) noexcept {
    hanging_ = hanging;
    context_ = context;
  }

 private:
  MatchHangingUses* hanging_ = nullptr;
  rope_host::RopeContext* context_ = nullptr;
};

// The rope context of one call and the tables it lends.
class MatchRopeCall {
 public:
  explicit MatchRopeCall(const RopeCallRecords& records);
  MatchRopeCall(const MatchRopeCall&) = delete;
  MatchRopeCall& operator=(const MatchRopeCall&) = delete;
  [[nodiscard]] rope_host::RopeContext& context() noexcept { return context_; }

 private:
  principal_detail::MatchActorModes mode_services_;
  engine::ModeContext modes_{};
  engine::RopeSpriteTable rope_sprites_{};
  std::vector<rope_host::RopeUseReceipt> receipts_{};
  bool activity_ = false;
  MatchRopeUses uses_{};
  rope_host::RopeContext context_{};
};

// The rope's command step: whether the rope took the command.
[[nodiscard]] std::expected<bool, base::TextError> step_match_rope_input(
    engine::CommandWorld& world, const engine::MatchCommand& command, std::uint64_t slot,
    sim::MovementMode mode, bool action, const configuration::MatchConfiguration& configuration,
    sim::MatchSpriteTable& sprites, MatchHangingUses* hanging = nullptr);

// The rope sprites of an aiming tumbet for the aim and the weapon.
[[nodiscard]] std::expected<void, base::TextError> bind_match_rope_sprites(engine::CommandWorld& world,
                                                                           std::uint64_t slot,
                                                                           std::uint32_t weapon,
                                                                           sim::MatchSpriteTable& sprites);

// The engine's rope visits over the tick world: the head services of a flying rope, the rope step of
// the idle weapon draw and the mode host of the synchronous visit. `begin_tick` points it at the tick
// world; the actor step lends the rest.
class MatchRopeVisits final : public engine::RopeHeadServices,
                              public engine::RopeHost,
                              public engine::RopeModeHost {
 public:
  MatchRopeVisits(sim::MatchSpriteTable& sprites, const masks::MatchFootprints& footprints)
      : sprites_(sprites), footprints_(footprints) {}

  void begin_tick(engine::TickWorld& world);
  // The visits' world for the actor step (the tick fills in the records it borrows).
  [[nodiscard]] engine::RopeVisitWorld* visit_world();

  // RopeHeadServices.
  [[nodiscard]] std::expected<engine::RopeDescriptor, base::TextError> read_rope_descriptor(
      engine::RopeHostContext& context, std::uint64_t slot) override;
  [[nodiscard]] std::expected<void, base::TextError> set_rope_slot_selector(engine::RopeHostContext& context,
                                                                            std::uint64_t slot,
                                                                            std::uint32_t selector,
                                                                            std::uint32_t value) override;
  [[nodiscard]] std::expected<void, base::TextError> place_rope_head(engine::RopeHostContext& context,
                                                                     std::uint64_t slot, std::int32_t x,
                                                                     std::int32_t y) override;
  [[nodiscard]] std::expected<bool, base::TextError> test_rope_point(engine::RopeHostContext& context,
                                                                     std::uint64_t slot, std::int32_t x,
                                                                     std::int32_t y) override;
  [[nodiscard]] std::expected<void, base::TextError> add_rope_counter(engine::RopeHostContext& context,
                                                                      std::uint64_t slot,
                                                                      std::int32_t delta) override;
  [[nodiscard]] std::expected<std::int32_t, base::TextError> read_rope_field(engine::RopeHostContext& context,
                                                                             std::uint64_t slot,
                                                                             std::uint32_t selector) override;
  [[nodiscard]] std::expected<void, base::TextError> start_rope_sprite(engine::RopeHostContext& context,
                                                                       std::uint64_t slot,
                                                                       std::uint32_t value) override;
  [[nodiscard]] std::expected<engine::RopeWeaponRecord, base::TextError> read_weapon_record(
      engine::RopeHostContext& context, std::uint64_t slot) override;
  [[nodiscard]] std::expected<void, base::TextError> write_weapon_record(
      engine::RopeHostContext& context, std::uint64_t slot, const engine::RopeWeaponRecord& record) override;
  [[nodiscard]] std::expected<void, base::TextError> attach_rope_host(engine::RopeHostContext& context,
                                                                      std::uint64_t slot) override;
  [[nodiscard]] std::expected<void, base::TextError> release_rope(engine::RopeHostContext& context,
                                                                  std::uint64_t slot) override;
  [[nodiscard]] std::expected<std::uint8_t, base::TextError> step_current_animal_actor(
      engine::RopeHostContext& context, std::uint64_t slot) override;
  [[nodiscard]] std::uint8_t selected_weapon_release_byte(const engine::RopeHostContext& context,
                                                          std::uint64_t slot) override;

  // RopeHost.
  [[nodiscard]] std::expected<void, base::TextError> step_rope_actor(
      engine::ModeContext& context, engine::ActorTable& actors, std::uint64_t slot, sim::MovementMode mode,
      std::uint32_t rope_argument, std::int32_t first, std::int32_t second, std::int32_t third) override;
  [[nodiscard]] std::expected<void, base::TextError> rope_refire(engine::ModeContext& context,
                                                                 const engine::RopeRequest& request,
                                                                 sim::MatchActorSlot& slot) override;

  // RopeModeHost, for the synchronous visit of the principals' step; `bind_call` lends it the
  // journal, inventory and turn of that step, which holds the turn borrowed.
  void bind_call(engine::RequestJournal& journal, engine::EngineInventory& inventory, sim::TurnRecord* turn);
  [[nodiscard]] std::expected<void, base::TextError> set_rope_actor_mode(
      engine::ActorTable& actors, std::uint64_t slot, sim::MovementMode mode, bool flag, std::uint32_t items,
      std::uint32_t count, const sim::ProviderEntry* sprite) override;
  [[nodiscard]] std::expected<sim::ProviderEntry, base::TextError> lookup_match_sprite(
      std::uint32_t sprite, std::int32_t phase) override;

 private:
  // Runs `step` on the rope context of this call's records (the turn borrowed from the tick world).
  template <typename Step>
  auto with_rope(engine::ActorTable& actors, engine::RequestJournal& journal,
                 engine::EngineInventory& inventory, Step&& step);

  sim::MatchSpriteTable& sprites_;
  const masks::MatchFootprints& footprints_;
  engine::TickWorld* tick_ = nullptr;
  engine::ModeContext modes_{};
  engine::RopeVisitWorld visit_{};
  engine::RequestJournal* call_journal_ = nullptr;
  engine::EngineInventory* call_inventory_ = nullptr;
  sim::TurnRecord* call_turn_ = nullptr;
  // The point at which the flying rope of each actor met the terrain, kept from the hooking test to
  // the rope's attachment within the same visit.
  std::array<std::optional<sim::FixedPair>, sim::kActorSlots> hit_{};
  // Whether an entry of `hit_` may be set: the tick's start clears the points only when a hooking
  // test set one, as in most ticks no rope flies.
  bool any_hit_ = false;
};

}  // namespace zk::factory
