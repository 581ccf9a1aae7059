// The per-shot choices a weapon offers (a fuse time, a herd count, a high or low bounce), the
// readout of those choices that the HUD shows for an actor's armed weapon, and the disarm of an
// actor, which leaves a detached request in the request journal.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string_view>

#include "zk/base/text_error.h"
#include "zk/controls/control_application.h"
#include "zk/engine/root_hud.h"

namespace zk::sim {
struct TurnRecord;
}
namespace zk::engine {
class SlotTable;
struct ActorTable;
struct EngineInventory;
struct RequestJournal;
}  // namespace zk::engine

namespace zk::controls {

// The detached request a disarm leaves (an index entry of the journal, under its budget).
inline constexpr std::uint32_t kDisarmRequestKind = 1061;

// What the HUD shows for the armed weapon of a slot.
struct ControlReadout {
  std::uint32_t fuse_applies = 0;
  std::uint32_t fuse_seconds = 0;  // shooting.fuse + 1
  std::uint32_t herd_applies = 0;
  std::uint32_t herd_count = 0;
  std::uint32_t weapon_code = 0;
  std::int32_t stock = 0;
  std::uint32_t bounce = 2;  // 0 low, 1 high; 2 when the weapon takes no bounce
  friend bool operator==(const ControlReadout&, const ControlReadout&) = default;
};

// The rules: a row of `weapons` with the catalogue entry of its code. A row outside the list or a
// code above 48 is a broken invariant.
[[nodiscard]] bool weapon_takes_fuse(std::span<const weapons::ConfiguredWeapon> weapons,
                                     std::span<const weapons::GameWeaponDescriptor> catalogue,
                                     std::uint64_t row);
[[nodiscard]] bool weapon_takes_herd_count(std::span<const weapons::ConfiguredWeapon> weapons,
                                           std::span<const weapons::GameWeaponDescriptor> catalogue,
                                           std::uint64_t row);
[[nodiscard]] bool weapon_takes_bounce(std::span<const weapons::ConfiguredWeapon> weapons,
                                       std::span<const weapons::GameWeaponDescriptor> catalogue,
                                       std::uint64_t row);

// The readout of the slot's armed weapon: none for a slot above 47, nothing armed, or an armed code
// no row carries.
[[nodiscard]] std::optional<ControlReadout> control_readout(
    const engine::EngineInventory& inventory, std::span<const weapons::ConfiguredWeapon> weapons,
    const ControlTables& tables, std::uint64_t slot);

// The readout as the dispatch's caption (kind 2 for none).
[[nodiscard]] engine::ControlCaption readout_caption(const std::optional<ControlReadout>& readout) noexcept;

// The readout of the weapon the slot has selected (its row in `weapons`), whether or not it is armed:
// none for a slot above 47, no selection, or a selected row outside the list or without a catalogue
// entry. The herd count is the armed record's when the tables hold one (else 1), the stock the
// team's ammunition of the row.
[[nodiscard]] std::optional<ControlReadout> selected_weapon_readout(
    const engine::EngineInventory& inventory, std::span<const weapons::ConfiguredWeapon> weapons,
    const ControlTables& tables, std::uint64_t slot);

// The seven words a readout stands for in the HUD's fuse settings, in the readout's field order
// (the caption's kind first, as the control step stores it).
[[nodiscard]] engine::FuseSettings readout_fuse_settings(const ControlReadout& readout) noexcept;

// The fuse settings of the selected weapons over one inventory: the readout words of the weapon the
// slot has selected. The inventory, the weapon list and the tables are read at every call, so one
// object follows the selections while its step runs.
class SelectedWeaponFuses final : public engine::SelectedFuseSettings {
 public:
  SelectedWeaponFuses(const engine::EngineInventory& inventory,
                      std::span<const weapons::ConfiguredWeapon> weapons,
                      const ControlTables& tables) noexcept
      : inventory_(inventory), weapons_(weapons), tables_(tables) {}
  [[nodiscard]] std::optional<engine::FuseSettings> selected_fuse_settings(
      std::span<const configuration::ConfigTeam> teams, std::uint64_t slot) const override;

 private:
  const engine::EngineInventory& inventory_;
  std::span<const weapons::ConfiguredWeapon> weapons_;
  const ControlTables& tables_;
};

// Disarms the slot when it has a weapon armed or ammunition pending (else nothing): flushes its
// requests, clears the armed code, hold and value word and pending action word 2, charges the
// pending ammunition by the engine's one charge rule, clears the shot phase and countdown, and
// appends the detached request (slot, 1061, the slot's team and tumbet, the armed code), setting
// `journal_changed`. Failures are display texts ("match actor slot", "match detached request
// budget", the flush's text).
[[nodiscard]] std::expected<void, base::TextError> disarm_and_detach(
    engine::RequestJournal& journal, bool& journal_changed, engine::ActorTable& actors,
    engine::EngineInventory& inventory, ArmedWeaponTable& armed, std::uint64_t slot);

// The idle request of a resting tumbet and the draw pair's approach.
inline constexpr std::uint32_t kIdleRequestKind = 20;
inline constexpr std::uint32_t kIdleRestTicks = 250;

// One word of a draw pair moved towards its target: within 525 it takes the target, else it moves
// by 3276/65536 of the distance (rounded down), at least 524.
[[nodiscard]] std::int32_t approach_draw_word(std::int32_t shown, std::int32_t target) noexcept;

// The controls' part of the presentation's per-frame control step, for every present slot in
// order: the shown draw pair (`controls.actor_draw` words 0 and 1) approaches its target (words 2
// and 3); a resting tumbet (turn-control flag set, pending action words 3 and 4 and the motion
// words zero) whose rest counter (word 4) reached 250 and one of whose shown words became 0 takes
// new targets of 65536 and, while `enable` holds (never in the retreat), leaves an idle request in
// the journal (slot, 20, argument (8 with `short_request`, else 20; 8), value 1); a tumbet so
// triggered with nothing armed, or with an armed weapon that takes neither a fuse nor a bounce,
// gains its bit in `idle_mask`. All or nothing: a full journal returns "match detached request
// budget" and leaves the inventory, the mask and the journal as they were.
[[nodiscard]] std::expected<void, base::TextError> step_control_draws(
    engine::EngineInventory& inventory, const engine::SlotTable& slots, const sim::TurnRecord& turn,
    engine::RequestJournal& journal, std::span<const weapons::ConfiguredWeapon> weapons,
    const ControlTables& tables, bool enable, bool short_request, std::uint64_t& idle_mask);

}  // namespace zk::controls
