// The holder build: every list is filled by appending in one pass, and the category lists hold
// holder indices, so that a contact question walks only the categories it selected.
#include "zk/ai/holder_constraints.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "zk/base/crash.h"
#include "zk/base/try.h"
#include "zk/engine/holder_profiles.h"
#include "zk/masks/footprints.h"
#include "zk/terrain_source/terrain_source.h"

namespace zk::ai {
namespace {

constexpr std::uint32_t kHolderGraveCategory = 15;
constexpr std::uint32_t kHolderTerrainCategory = 18;

bool selects(std::uint32_t selected, std::uint32_t category) noexcept {
  return ((selected >> category) & 1u) != 0;
}

// One holder as it is registered, before its shape is made.
struct PendingHolder {
  sim::ContactBody body{};
  enum class Kind : std::uint8_t { Actor, WorldObject, Terrain } kind = Kind::Actor;
  std::uint32_t selector = 0;
};

class HolderBuild {
 public:
  explicit HolderBuild(std::uint32_t selected) : selected_(selected) {}

  // Appends the holder to its category's list when that category is selected.
  std::expected<void, base::TextError> register_holder(const PendingHolder& holder, std::uint32_t category) {
    if (category >= kHolderCategories) return std::unexpected(base::TextError(kInvalidCategoryText));
    if (!selects(selected_, category)) return {};
    registry_.categories[category].push_back(static_cast<std::uint32_t>(holders_.size()));
    holders_.push_back(holder);
    return {};
  }

  [[nodiscard]] std::vector<PendingHolder>& holders() noexcept { return holders_; }
  [[nodiscard]] sim::ContactRegistry& registry() noexcept { return registry_; }

 private:
  std::uint32_t selected_;
  std::vector<PendingHolder> holders_{};
  sim::ContactRegistry registry_{};
};

sim::ContactShape footprint_shape(const masks::OwnedFootprint& footprint) {
  return sim::ContactShape::at(masks::owned_footprint_view(footprint), footprint.offset_x,
                               footprint.offset_y);
}

}  // namespace

base::TextError grave_holder_text(std::size_t slot) {
  return base::TextError(fmt::format("FC requires the registered grave holder at physical slot {}.", slot));
}

std::uint32_t world_object_holder_identity(std::size_t index) noexcept {
  return static_cast<std::uint32_t>(index < kLowWorldObjectIdentities ? 48 + index : 97 + index);
}

MatchHolderConstraints::MatchHolderConstraints(const masks::MatchFootprints& footprints) noexcept
    : footprints_(footprints) {}

std::expected<sim::ContactRegistry, base::TextError> MatchHolderConstraints::build_holder_constraints(
    const terrain_source::TerrainLayoutView& layout, std::span<const std::uint8_t> plane,
    std::uint32_t own_identity, std::uint32_t selected) const {
  ZK_CHECK(records_.actors != nullptr && records_.world_objects != nullptr && records_.graves != nullptr,
           "the holder constraints are bound to the tick's records");
  HolderBuild build(selected);

  // 1. The actors in slot order, each in the category its slot records.
  for (std::size_t slot = 0; slot < sim::kActorSlots; ++slot) {
    const sim::MatchActorSlot& actor = (*records_.actors)[slot];
    if (!actor.occupied()) continue;
    PendingHolder holder;
    holder.body = sim::ContactBody{static_cast<std::uint32_t>(slot), actor.movement.x, actor.movement.y,
                                   actor.movement.body_active != 0};
    ZK_TRY(build.register_holder(holder, actor.movement.category));
  }

  // 2. The world bodies in table order, in the category and with the footprint of their kind.
  const auto& table = *records_.world_objects;
  for (std::size_t index = 0; index < table.size(); ++index) {
    const engine::ProjectileRecord& record = table[index];
    if (record.vacant()) continue;
    const masks::TaskFootprintClass fclass = masks::task_footprint_class(record);
    if (!fclass.has_entry) continue;
    PendingHolder holder;
    holder.kind = PendingHolder::Kind::WorldObject;
    holder.selector = fclass.selector;
    // Active: the contact flag set and the second flag clear.
    const bool active = record.body.enabled == 1 && record.body.detonating == 0;
    holder.body = sim::ContactBody{world_object_holder_identity(index), record.body.x, record.body.y, active};
    ZK_TRY(build.register_holder(holder, fclass.category));
  }

  // 3. The graves: their category cannot be selected while a grave stands.
  if (selects(selected, kHolderGraveCategory)) {
    for (std::size_t g = 0; g < records_.graves->size(); ++g) {
      if (!(*records_.graves)[g].vacant()) return std::unexpected(grave_holder_text(g));
    }
  }

  // 4. The terrain as one holder.
  if (selects(selected, kHolderTerrainCategory)) {
    PendingHolder terrain;
    terrain.kind = PendingHolder::Kind::Terrain;
    terrain.body = sim::ContactBody{static_cast<std::uint32_t>(kTerrainHolderIdentity), 0, 0, true};
    ZK_TRY(build.register_holder(terrain, kHolderTerrainCategory));
  }

  // 5. The caller's plane must be the layout's.
  ZK_CHECK(layout.plane.data_len == layout.plane.valid_len, "the terrain plane matches its row extent");
  if (plane.size() != layout.plane.valid_len) {
    terrain::MonochromeStorageError error;
    error.cause = terrain::MonochromeStorageError::Cause::WrongStorageLength;
    error.expected = layout.plane.valid_len;
    error.actual = plane.size();
    return std::unexpected(engine::monochrome_storage_text(error));
  }

  // 6. The query footprint is the tumbet's; a huge one is refused before any pixel is compared.
  const masks::OwnedFootprint& tumbet = footprints_.tumbet;
  const sim::FootprintView query = masks::owned_footprint_view(tumbet);
  if (query.width != 0 && query.height != 0 &&
      std::uint64_t{query.width} * std::uint64_t{query.height} > kHolderPixelLimit) {
    return std::unexpected(base::TextError(kStampExtentText));
  }

  // 7. One shape per holder.
  sim::ContactRegistry& registry = build.registry();
  registry.bodies.reserve(build.holders().size());
  registry.shapes.reserve(build.holders().size());
  for (const PendingHolder& holder : build.holders()) {
    registry.bodies.push_back(holder.body);
    switch (holder.kind) {
      case PendingHolder::Kind::Actor:
        registry.shapes.push_back(footprint_shape(tumbet));
        break;
      case PendingHolder::Kind::WorldObject: {
        auto footprint = masks::select_projectile_footprint(footprints_, holder.selector);
        registry.shapes.push_back(footprint ? footprint_shape(**footprint)
                                            : sim::ContactShape::missing(footprint.error().message()));
        break;
      }
      case PendingHolder::Kind::Terrain: {
        sim::FootprintView view;
        view.plane = layout.plane;
        view.plane.data = plane.data();
        view.width = static_cast<std::uint16_t>(layout.width);
        view.height = static_cast<std::uint16_t>(layout.height);
        registry.shapes.push_back(sim::ContactShape::at(view, 0, 0));
        break;
      }
    }
  }
  registry.query_mask = sim::BodyMask{query, query.width, query.height, -tumbet.offset_x, -tumbet.offset_y};
  registry.self_identity = own_identity;
  registry.category_mask = selected;
  return std::move(registry);
}

}  // namespace zk::ai
