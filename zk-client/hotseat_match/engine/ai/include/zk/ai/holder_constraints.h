// The holder constraints of a match: the contact registry of the bodies (the holders) of given
// categories, built from the match state of the current tick. The computer players' contact views,
// the contact pass of an actor and the target cursor ask it which bodies overlap a point or a mask.
//
// A build either returns a whole registry or refuses with one sentence and keeps nothing; the caller
// that caches a build keeps the sentence in place of the registry.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <span>
#include <string_view>

#include "zk/base/text_error.h"
#include "zk/engine/projectile_record.h"
#include "zk/engine/terrain_adapters.h"
#include "zk/sim/actor_slot.h"

namespace zk::masks {
struct MatchFootprints;
}

namespace zk::ai {

inline constexpr std::uint32_t kHolderCategories = 32;
inline constexpr std::int32_t kTerrainHolderIdentity = 608;
inline constexpr std::size_t kLowWorldObjectIdentities = 512;  // below it: 48 + index
// The largest footprint a contact question may compare, in pixels (width times height).
inline constexpr std::uint64_t kHolderPixelLimit = 1'048'576;

inline constexpr std::string_view kInvalidCategoryText = "FC encountered an invalid physical category.";
inline constexpr std::string_view kStampExtentText = "stamp extent exceeds the pixel-query limit";
// The sentence of a selected grave category while grave slot {} is occupied.
[[nodiscard]] base::TextError grave_holder_text(std::size_t slot);

// The holder identity of world object `index`: 48 + index below 512, else 97 + index.
[[nodiscard]] std::uint32_t world_object_holder_identity(std::size_t index) noexcept;

// What one build reads of the match: the actor slots, the world-object table and the graves. The
// production form binds the tick's records before each computer-player step.
struct MatchHolderRecords {
  const sim::ActorSlotArray* actors = nullptr;
  const engine::ProjectileTable* world_objects = nullptr;
  const engine::GraveTable* graves = nullptr;
};

class MatchHolderConstraints final : public engine::HolderConstraints {
 public:
  // The footprints must outlive the builder.
  explicit MatchHolderConstraints(const masks::MatchFootprints& footprints) noexcept;

  // The records the next builds read; they must stay unchanged while a registry built from them is
  // asked.
  void bind(const MatchHolderRecords& records) noexcept { records_ = records; }

  // The registry of the holders of the categories selected in `selected` (bit n: category n): the
  // occupied actor slots (their own category, active while their body flag is set), the world
  // bodies (13 initial mine or weapon body, 20 anonymous object, 14 crate, 23 oil drum), the graves
  // (category 15, refused while any grave slot is occupied) and the terrain (category 18, identity
  // 608). The body named by `own_identity` is the one the questions pass over.
  [[nodiscard]] std::expected<sim::ContactRegistry, base::TextError> build_holder_constraints(
      const terrain_source::TerrainLayoutView& layout, std::span<const std::uint8_t> plane,
      std::uint32_t own_identity, std::uint32_t selected) const override;

 private:
  const masks::MatchFootprints& footprints_;
  MatchHolderRecords records_{};
};

}  // namespace zk::ai
