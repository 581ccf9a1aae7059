// The presentation's views over the running match engine: the packet producers' PacketEngineView and
// the helpers' PresentationEngineFacts, both filled from a const engine::MatchEngine once per frame.
//
// The presentation rules name the values they read by their meaning (a tumbet's health notice, its
// label scale pair, the turn-running byte, a projectile's remaining fuse ...). This is the one place
// that knows under which names the engine keeps them. A value the engine does not keep answers with
// what draws nothing: a clear flag, no record, no text. Neither view changes the engine; both borrow
// it (and the storage they are handed) and must not outlive it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "zk/formats/palette_font.h"
#include "zk/presentation/presentation_helpers.h"
#include "zk/presentation/world_packets.h"

namespace zk::engine {
struct MatchEngine;
struct PhysicalIdentity;
}  // namespace zk::engine

namespace zk::presentation {

// The actors, ranks, view bounds and projectile tasks of the engine as the packet producers read
// them. The actors and tasks are read once, when the view is made; the ranks are looked up in the
// engine's physical registry when asked. Make a new view for every frame.
class EnginePacketView final : public PacketEngineView {
 public:
  explicit EnginePacketView(const engine::MatchEngine& engine);
  // The actors' rope angles live in the view and the actors point at them.
  EnginePacketView(const EnginePacketView&) = delete;
  EnginePacketView& operator=(const EnginePacketView&) = delete;
  EnginePacketView(EnginePacketView&&) = delete;
  EnginePacketView& operator=(EnginePacketView&&) = delete;
  ~EnginePacketView() override = default;

  [[nodiscard]] const ActorOverlay* actor(std::size_t slot) const override;
  [[nodiscard]] std::optional<std::uint32_t> actor_rank(std::size_t slot) const override;
  [[nodiscard]] PacketViewBounds view_bounds() const override;
  [[nodiscard]] bool team_labels_hidden(std::uint32_t team) const override;
  [[nodiscard]] std::size_t task_count() const override;
  [[nodiscard]] const ProjectileOverlay* task(std::size_t index) const override;
  [[nodiscard]] std::optional<std::uint32_t> entity_rank(const WorldPacketSource& reference) const override;
  [[nodiscard]] std::uint32_t team_count() const override;
  [[nodiscard]] std::span<const std::uint8_t> weapon_kinds() const override;

 private:
  const engine::MatchEngine* engine_;
  std::array<std::optional<ActorOverlay>, kPacketActorSlots> actors_{};
  // The segment angles of each attached actor's rope, at most kMaxRopeSegments.
  std::array<std::vector<std::int32_t>, kPacketActorSlots> rope_angles_{};
  std::vector<std::optional<ProjectileOverlay>> tasks_{};
  std::vector<std::uint8_t> weapon_kinds_{};
};

// The engine's registry subject of a packet source, or none for a source the registry cannot name
// (no source, or an index out of its table's range).
[[nodiscard]] std::optional<engine::PhysicalIdentity> packet_source_identity(
    const WorldPacketSource& reference) noexcept;

// The local player's aim previews by actor slot: the tumbet whose turn it is shows the aim its
// player gives it, at the crosshair's full distance, unless a computer player controls its team.
// Every other slot has none, so that a tumbet left aiming after its turn shows no crosshair.
using LocalAimPreviews = std::array<std::optional<ControlPreview>, kPacketActorSlots>;
[[nodiscard]] LocalAimPreviews local_aim_previews(const engine::MatchEngine& engine) noexcept;

// The records PresentationEngineFacts points into; the caller keeps it (one per frame or reused
// from frame to frame) for as long as it uses the facts.
struct PresentationFactsStorage {
  std::vector<CommonTaskFacts> tasks{};
  std::vector<std::uint8_t> weapon_ids{};
  std::vector<std::uint8_t> team_colours{};
  std::vector<ActorAimFacts> actors{};
};

// The colour use lists of the seven palette fonts (colour indices 9 to 15), as the match resources
// hold them; the engine keeps no fonts of its own.
using PaletteFontUses = std::array<std::optional<std::span<const formats::FontColourUse>>, kPaletteFontSlots>;

// Fills `storage` from the engine and returns the facts that point into it and into the fonts.
[[nodiscard]] PresentationEngineFacts presentation_engine_facts(const engine::MatchEngine& engine,
                                                                PresentationFactsStorage& storage,
                                                                const PaletteFontUses& palette_fonts);

}  // namespace zk::presentation
