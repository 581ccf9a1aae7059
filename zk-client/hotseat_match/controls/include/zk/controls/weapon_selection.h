// What follows a change of a tumbet's weapon: the selection state is rewritten (the row, the
// remembered weapon, the armed code and the stock), the aim angle is put into the new weapon's aim
// domain, and the tumbet takes the weapon's selected pose (its draw and aim sprites). Also the
// activation that re-selects a remembered weapon when a turn becomes active, and the idle
// re-selection of the pose.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string_view>

#include "zk/controls/control_application.h"
#include "zk/engine/session_error.h"
#include "zk/sim/movement_mode.h"

namespace zk::engine {
class SlotTable;
struct CommandWorld;
struct EngineInventory;
}  // namespace zk::engine

namespace zk::controls {

inline constexpr std::string_view kRememberedCapabilityText = "remembered physical capability";
inline constexpr std::string_view kRememberedZeroText = "remembered selector zero";
inline constexpr std::string_view kActivationDomainText = "activation inventory domain";
inline constexpr std::string_view kIdleSelectionText = "idle weapon selection";

// One selection's records: the dispatch's world, the tables and the slot.
struct SelectionContext {
  engine::CommandWorld& world;
  const ControlTables& tables;
  std::uint64_t slot = 0;
};

// Applies the selection of `row` for the slot; true when the readout of the armed weapon is due. A
// row outside the table fails with "selected match weapon".
[[nodiscard]] std::expected<bool, engine::MovementSessionError> apply_weapon_selection(
    SelectionContext& context, std::uint64_t row, CommandOrigin origin, bool phase_one,
    sim::MovementMode mode);

// The angle put into the weapon's aim domain (terrain-tool kind -1 for none). An angle above 65536
// where the domain requires at most 65536 is a broken invariant.
[[nodiscard]] std::int32_t aim_domain(std::int32_t terrain_tool_kind, std::uint32_t code, std::int32_t angle);

// Keeps the aim the controls applied to the slot with `weapon` as the actor's aim record: its value
// is the aim the aiming poses follow and the crosshair is drawn at, and its flag marks the tumbet as
// aiming, unless the weapon is used at a chosen point instead of along an aim (a strike, the Girder,
// the Teleport), which shows no crosshair. Nothing is kept where the controls run without the actor
// step's records.
void keep_actor_aim(engine::CommandWorld& world, std::uint64_t slot, const weapons::ConfiguredWeapon& weapon,
                    std::int32_t aim) noexcept;

// Switches the tumbet to mode 103 with the selected pose of weapon `code`, the draw sprite first
// when `draw` is set and the weapon has one.
[[nodiscard]] std::expected<void, engine::MovementSessionError> set_selected_pose(
    engine::SlotTable& slots, std::uint64_t slot, const ControlTables& tables, std::uint32_t code, bool draw);

// The row the activation selects: the remembered row while the team has ammunition of it, else the
// row with the smallest code among the rows with a non-zero code, its activation flag set and
// ammunition for the team (the earlier row on equal codes); nothing when none qualifies.
[[nodiscard]] std::expected<std::optional<std::uint64_t>, engine::MovementSessionError>
activation_inventory_domain(std::optional<std::uint64_t> remembered_row,
                            const engine::EngineInventory& inventory,
                            std::span<const weapons::ConfiguredWeapon> weapons,
                            std::span<const std::uint8_t> activation, std::uint64_t team);

// The activation of the slot's remembered weapon at the start of its turn.
[[nodiscard]] std::expected<void, engine::MovementSessionError> activate_remembered_weapon(
    engine::CommandWorld& world, std::uint64_t slot, const ControlTables& tables, MovementInput& movement);

// The idle re-selection of the slot's selected pose (draw sprite first).
[[nodiscard]] std::expected<void, engine::MovementSessionError> reselect_idle_pose(
    engine::CommandWorld& world, std::uint64_t slot, const ControlTables& tables);

}  // namespace zk::controls
