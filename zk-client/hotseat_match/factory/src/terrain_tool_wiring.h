// The terrain tools in a running match: the context of their Aim, Fire and Skip Go commands (built
// over the command dispatch's records, with the girder placement check over the actors' chosen
// targets and girder variants), the per-tick step of a tool under way that the principals' step
// runs for its tumbet, and the weapon-use mark that hands such a tumbet to the principals' step.
//
// A Girder's use goes: Fire (the placement admitted, the tumbet in mode 105) -> one tick of wind-up
// -> the girder's two stamps queued, its impact sound and the turn's retreat time -> mode 106 -> 107
// -> the tool held again while uses remain (mode 103), else idle and the unit of ammunition taken.
// A Blow Torch's or a Pneumatic Drill's use goes: Fire -> one tick of wind-up -> the tool started
// and working (terrain_tool_work.h) until its time runs out or a second Fire stops it -> idle and
// the unit of ammunition taken.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>

#include "computer_player.h"
#include "principal_services_detail.h"
#include "zk/base/text_error.h"
#include "zk/controls/control_application.h"
#include "zk/engine/actor_access.h"
#include "zk/engine/melee_host.h"
#include "zk/engine/principal_step.h"
#include "zk/engine/terrain_tool_commands.h"
#include "zk/sim/actor_slot.h"
#include "zk/terrain_tools/girder_placement.h"
#include "zk/terrain_tools/terrain_stamps.h"

namespace zk::engine {
struct CommandWorld;
struct MatchEngine;
struct ActorControls;
struct StrikeAim;
struct TickWorld;
class GirderStamper;
class TerrainChangeLog;
}  // namespace zk::engine
namespace zk::terrain_source {
struct TerrainCheckpoint;
}

namespace zk::factory {

struct MatchStepResources;

inline constexpr std::string_view kTerrainToolSlotUnavailable =
    "The terrain-tool physical slot is unavailable.";
inline constexpr std::string_view kTerrainToolProfileDisagrees =
    "The selected weapon and terrain-tool profile disagree.";
inline constexpr std::string_view kDiggingToolControlUnavailable =
    "The Blow Torch and the Pneumatic Drill have no melee hit receiver in this match.";

// The match's girder bank behind the tick services' girder stamper, or none.
[[nodiscard]] const terrain_tools::MatchGirderBank* girder_bank_of(const engine::GirderStamper* girders);

// The girder placement the controls keep per actor: the chosen world target and girder variant.
class ChosenGirderPlacements final : public terrain_tools::GirderPlacementSource {
 public:
  ChosenGirderPlacements(std::span<const engine::StrikeAim> aims,
                         const controls::ArmedWeaponTable* armed) noexcept
      : aims_(aims), armed_(armed) {}
  [[nodiscard]] terrain_tools::GirderPlacementState girder_placement_state(std::uint64_t slot) const override;

 private:
  std::span<const engine::StrikeAim> aims_;
  const controls::ArmedWeaponTable* armed_;
};

// What a terrain-tool command works on, for the length of the command.
struct TerrainToolCommandRecords {
  engine::CommandWorld* world = nullptr;
  const engine::TickWorld* tick = nullptr;
  engine::TerrainChangeLog* changes = nullptr;
  const MatchStepResources* resources = nullptr;
  std::span<const engine::StrikeAim> aims{};
  const controls::ArmedWeaponTable* armed = nullptr;
  // The held terrain copy, which every handled command renews.
  std::optional<terrain_source::TerrainCheckpoint>* held = nullptr;
  std::uint8_t* weapon_acted = nullptr;
  // The world objects and graves a Blow Torch's tumbet settles against when a Fire stops the tool.
  // Both are required: the tumbet's exit asks the bodies below it, and an exit without them would
  // have nothing to ask.
  const engine::ProjectileTable* projectiles = nullptr;
  const engine::GraveTable* graves = nullptr;
};

// The engine's terrain-tool command context over the records, with the services it lends (the
// actor modes over the match sprites, the melee mode switch, the girder placement check). It
// points into itself: it is neither copied nor moved.
class MatchTerrainToolCommands {
 public:
  explicit MatchTerrainToolCommands(const TerrainToolCommandRecords& records);
  MatchTerrainToolCommands(const MatchTerrainToolCommands&) = delete;
  MatchTerrainToolCommands& operator=(const MatchTerrainToolCommands&) = delete;

  [[nodiscard]] engine::TerrainToolCommandContext& context() noexcept { return context_; }

 private:
  class ExitSprites final : public engine::ExitServices {
   public:
    ExitSprites(sim::MatchSpriteTable& sprites, std::span<const weapons::ConfiguredWeapon> weapons,
                const engine::EngineInventory* inventory) noexcept
        : sprites_(sprites), weapons_(weapons), inventory_(inventory) {}
    [[nodiscard]] std::optional<std::uint32_t> exit_aiming_kind(std::uint64_t slot) const override;
    [[nodiscard]] std::expected<sim::ProviderEntry, base::TextError> lookup_match_sprite(
        std::uint32_t sprite, std::int32_t phase) override;

   private:
    sim::MatchSpriteTable& sprites_;
    std::span<const weapons::ConfiguredWeapon> weapons_;
    const engine::EngineInventory* inventory_;
  };

  principal_detail::MatchActorModes mode_services_;
  engine::ModeContext modes_{};
  engine::SlotTerrainWordTable terrain_words_{};
  ExitSprites exit_services_;
  MatchActorHolders holders_;
  engine::ExitContext exit_{};
  engine::MeleeWorld melee_{};
  ChosenGirderPlacements placements_;
  std::optional<terrain_tools::MatchGirderPlacementCheck> check_{};
  engine::TerrainToolCommandContext context_{};
};

// What the per-tick step of a tool under way works on: the principals' melee world (its actors,
// journal, inventory, turn, change log, modes and exit), the match's girder bank and the hit
// routines the digging tools' strikes land on.
struct TerrainToolStepRecords {
  engine::MeleeWorld* melee = nullptr;
  const engine::GirderStamper* girders = nullptr;
  std::uint32_t team_count = 0;
  engine::MeleeHitReceiver* hits = nullptr;
};

// One tick of the terrain tool of the slot's tumbet. The stage always asks for the terrain suffix
// (which ticks the tumbet's movement, on the changed terrain once the girder is stamped or the
// terrain cut); it has acted in the tick the girder goes in or the digging tool starts.
[[nodiscard]] std::expected<engine::PrincipalStageResult, base::TextError> step_terrain_tool(
    const TerrainToolStepRecords& records, std::uint64_t slot);

// The refusal of a Girder target at (x, y) (16.16) for the tumbet in `slot` holding girder
// `variant`, as the target cursor words it: the girder centred on the point must lie inside the
// playfield, within the configured reach of the tumbet and clear of the terrain and the tumbets.
// None when it fits, and none without the match's girder bank (whose Fire admission refuses).
[[nodiscard]] std::optional<std::string> girder_target_refusal(const engine::MatchEngine& engine,
                                                               const MatchStepResources& resources,
                                                               std::int32_t variant, std::uint64_t slot,
                                                               std::int32_t x, std::int32_t y);

// Keeps the actor's weapon-use mark set while its terrain tool is under way (its use state 1 to 4),
// so that the principals' step carries the use on. `owned` says that the mark is this rule's; a mark
// set by another rule is left alone.
void mark_terrain_tool_use(const engine::ActorControls& controls, std::uint8_t& mark, bool& owned) noexcept;

}  // namespace zk::factory
