// The production parts of a burning flame's tick in a running match. The engine's flame step burns
// the first tumbet or oil drum a flame reaches and scorches the ground the flame burns on; it asks
// its fire context for both. This file gives the fire context of the deferred step what it lacked:
// the delivery of a flame's contact to the tick's tumbets and oil drums, the heat that contact
// carries, and the scorch stamper that carves every scorch mark into the tick's terrain copy and
// records it in the terrain change log, so that each later rebuild of the changed terrain keeps it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <vector>

#include "zk/base/text_error.h"
#include "zk/engine/blast_sparks.h"
#include "zk/engine/fire_host.h"
#include "zk/engine/firearms.h"
#include "zk/engine/projectile_record.h"

namespace zk::terrain_source {
class TerrainSource;
struct TerrainCheckpoint;
}  // namespace zk::terrain_source

namespace zk::engine {
class GirderStamper;
class TerrainChangeLog;
struct ActorTable;
struct BlastContext;
struct RequestJournal;
}  // namespace zk::engine

namespace zk::factory {

// The heat of one flame contact: what it adds to an oil drum's collected damage (a drum ignites at
// 50) and the damage it deals a tumbet. The weapon configuration holds no word for it, so every
// flame of the match burns with the same heat.
inline constexpr std::uint32_t kFlameContactHeat = 5;
// A contact's damage is also the power of the sparks it throws, which stops at 255.
static_assert(kFlameContactHeat <= 255);
// A flame's contact on a tumbet is of the heat kind: the kind whose amount an oil drum collects,
// and which sets the tumbet sliding rather than falling.
inline constexpr std::int32_t kFlameContactKind = 1;

// The contact context of a tumbet that a body of the deferred step touches (a flame's heat, a
// fireball's knock): the records the step's blasts use (the inventory, turn, contact words, exit,
// sparks and random words) against the collision plane of the tick, its terrain copy when an
// explosion or a scorch has made one, else the source's own plane. None when that plane does not fit
// the match terrain.
[[nodiscard]] std::optional<engine::ActorContactContext> deferred_actor_contact(
    engine::BlastContext& blast, const std::optional<terrain_source::TerrainCheckpoint>& staged,
    std::uint64_t tick_counter, engine::ActorTable& actors, engine::RequestJournal& journal);

// The tumbet side of a flame contact: the contact (the flame's position, the push and the heat)
// becomes a heat contact on the tumbet, applied with the records the tick's blasts use (its
// inventory, turn, contact words, exit and sparks) against the collision plane of the tick: its
// terrain copy when an explosion or a scorch has made one, else the source's own plane.
class FlameActorContacts final : public engine::ActorContactHandler {
 public:
  FlameActorContacts(engine::BlastContext& blast,
                     const std::optional<terrain_source::TerrainCheckpoint>& staged,
                     std::uint64_t tick_counter) noexcept
      : blast_(blast), staged_(staged), tick_counter_(tick_counter) {}

  [[nodiscard]] std::expected<void, base::TextError> apply_actor_contact(
      engine::ActorTable& actors, engine::RequestJournal& journal, std::uint64_t slot,
      const engine::ContactRecord& contact, std::span<const std::uint8_t> terrain) override;

 private:
  engine::BlastContext& blast_;
  const std::optional<terrain_source::TerrainCheckpoint>& staged_;
  std::uint64_t tick_counter_;
};

// The world-object side: the projectile table's oil drums, whose heat words live in their records
// (the collected damage, the ignition threshold, the ignite flag and the ignite lock). The drum's
// words are lent as one heat record and written back by settle(), or by the next lending.
class FlameDrumContacts final : public engine::WorldObjectContacts {
 public:
  explicit FlameDrumContacts(engine::ProjectileTable& table) noexcept : table_(table) {}

  [[nodiscard]] std::optional<std::int32_t> occupied_kind(std::uint64_t index) const override;
  // Flames deliver no projectile contacts: any such contact is refused.
  [[nodiscard]] std::expected<void, base::TextError> receive_contact(
      std::uint64_t index, const engine::ContactRecord& contact) override;
  [[nodiscard]] engine::OilDrumHeat& oil_drum_heat(std::uint64_t index) override;

  // Writes the lent heat record back into its drum.
  void settle() noexcept;

 private:
  engine::ProjectileTable& table_;
  std::optional<std::size_t> lent_{};
  engine::OilDrumHeat heat_{};
};

// The scorch marks of burning flames: each is carved into the terrain copy by the match's stamp
// replay (its fire masks) and recorded in the terrain change log after the craters of the tick so
// far (those recorded and those the step still holds). A match without a stamp replay keeps its
// scorch marks queued only: its terrain could not rebuild a recorded one.
class FlameScorches final : public engine::ScorchStamper {
 public:
  FlameScorches(const engine::GirderStamper* replay, engine::TerrainChangeLog& changes,
                const std::vector<engine::BlastNotice>& pending_craters) noexcept
      : replay_(replay), changes_(changes), pending_craters_(pending_craters) {}

  [[nodiscard]] std::expected<void, base::TextError> stamp_scorch(terrain_source::TerrainCheckpoint& terrain,
                                                                  const terrain_source::TerrainSource& source,
                                                                  std::uint32_t stamp_class, std::int32_t x,
                                                                  std::int32_t y) const override;

 private:
  const engine::GirderStamper* replay_;
  engine::TerrainChangeLog& changes_;
  const std::vector<engine::BlastNotice>& pending_craters_;
};

// What the flames of one deferred step work on; every part outlives the wiring.
struct FlameWiringParts {
  engine::BlastContext* blast = nullptr;
  engine::ProjectileTable* table = nullptr;
  engine::TerrainChangeLog* changes = nullptr;
  const std::vector<engine::BlastNotice>* pending_craters = nullptr;
  const std::optional<terrain_source::TerrainCheckpoint>* staged = nullptr;
  const terrain_source::TerrainSource* terrain = nullptr;
  const engine::GirderStamper* replay = nullptr;  // null: the match has no stamp replay
  std::uint64_t tick_counter = 0;
};

// The three parts over one deferred step's records, lent to its fire context.
class MatchFlameWiring {
 public:
  explicit MatchFlameWiring(const FlameWiringParts& parts);
  MatchFlameWiring(const MatchFlameWiring&) = delete;
  MatchFlameWiring& operator=(const MatchFlameWiring&) = delete;

  // Points the fire context's contact delivery, flame heat and scorch stamper at the wiring.
  void attach(engine::FireContext& fire) noexcept;
  // Before a flame's tick: the actor table and the journal its contact works on.
  void bind(engine::ActorTable& actors, engine::RequestJournal& journal) noexcept;
  // After it: a drum's heat goes back into its record.
  void settle() noexcept { drums_.settle(); }

 private:
  FlameActorContacts actors_;
  FlameDrumContacts drums_;
  FlameScorches scorches_;
  engine::ContactDelivery delivery_{};
};

}  // namespace zk::factory
