// The world-object layer as the engine calls it: the receivers of the world-record step (the
// footprint test of a falling crate, a touched crate, a burning oil drum, a set-off anonymous
// object), the contact receiver of the firearm impacts, the crate production's world host, and the
// placement of the initial mines.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <utility>
#include <vector>

#include "zk/base/text_error.h"
#include "zk/engine/firearms.h"
#include "zk/engine/journal_writers.h"
#include "zk/engine/mine_step.h"
#include "zk/engine/turn_end_crates.h"
#include "zk/sim/world_selection.h"
#include "zk/world_objects/events.h"
#include "zk/world_objects/points.h"

namespace zk::engine {
class MatchFootprints;
}  // namespace zk::engine

namespace zk::world_objects {

// What the world-record receivers keep for the match beside the kind-step context: the world
// appearance order, the match's friction, the creature bag and the creature-crate flag, the match
// footprints and the roster of team cues.
struct WorldStepParts {
  std::uint64_t* appearance = nullptr;
  std::int32_t friction_percent = 0;
  CreatureBag* creatures = nullptr;
  bool creature_crates = false;
  const engine::MatchFootprints* footprints = nullptr;
  engine::CueRoster roster{};
};

class WorldObjectEventReceivers final : public engine::WorldObjectReceivers {
 public:
  explicit WorldObjectEventReceivers(const WorldStepParts& parts) noexcept : parts_(parts) {}
  virtual ~WorldObjectEventReceivers() = default;

  // The record's own footprint (the selector of its kind) against the terrain.
  [[nodiscard]] std::expected<bool, base::TextError> footprint_touches_terrain(
      engine::KindStepContext& context, std::int32_t x, std::int32_t y) override;
  // A touched crate explodes once it is at rest; until then it waits (false).
  [[nodiscard]] std::expected<bool, base::TextError> receive_collected_crate(
      engine::KindStepContext& context) override;
  // A burning drum out of the water explodes; one in the water waits (false).
  [[nodiscard]] std::expected<bool, base::TextError> receive_oil_drum(
      engine::KindStepContext& context) override;
  // A set-off anonymous object bursts where it stands.
  [[nodiscard]] std::expected<void, base::TextError> burst_anonymous_object(
      engine::KindStepContext& context) override;

 private:
  WorldStepParts parts_;
};

class WorldObjectContactReceiver final : public engine::MineContactReceiver {
 public:
  [[nodiscard]] std::expected<void, base::TextError> mine_contact_receiver(
      engine::ProjectileRecord& record, std::size_t index, const engine::ActorContact& contact) override;
};

// The crate production's world host: the footprint fit and the nearest bodies, the intelligence
// crate point, the team's announcement and the crate itself.
class CrateWorldServices final : public engine::CrateWorldHost {
 public:
  CrateWorldServices(const WorldObjectContext& objects, const IntelligenceContext& points) noexcept
      : objects_(objects), points_(points) {}

  [[nodiscard]] std::expected<bool, engine::GroundQueryFailure> fit_object_footprint(
      std::int32_t x, std::int32_t y, std::uint32_t code) override;
  [[nodiscard]] std::optional<std::int64_t> nearest_body_distance(std::int32_t x, std::int32_t y,
                                                                  std::uint32_t mask) override;
  [[nodiscard]] std::expected<std::optional<std::pair<std::int32_t, std::int32_t>>, base::TextError>
  collect_crate_points(std::uint8_t team) override;
  [[nodiscard]] std::expected<void, base::TextError> register_crate_contents(std::uint8_t team,
                                                                             std::int32_t weapon) override;
  [[nodiscard]] std::expected<void, base::TextError> construct_crate(std::int32_t x, std::int32_t y,
                                                                     std::int32_t contents,
                                                                     std::int32_t amount,
                                                                     std::uint32_t flag) override;

 private:
  WorldObjectContext objects_;
  IntelligenceContext points_;
};

// The initial mines of the preparation; a mine that may not be a dud is protected.
class InitialWorldObjectPlacement final : public sim::WorldObjectPlacement {
 public:
  explicit InitialWorldObjectPlacement(const InitialWorldContext& context) noexcept : context_(context) {}
  [[nodiscard]] std::expected<void, base::TextError> place_world_object(
      const sim::MinePlacement& mine) override;

 private:
  InitialWorldContext context_;
};

}  // namespace zk::world_objects
