// The vacant forms of the projectile table's records and graves, the table's slot taking, and the
// mapping from entity ids back to the records they name.
#include "zk/engine/projectile_record.h"

namespace zk::engine {

std::optional<EntityTarget> entity_target(std::uint32_t entity) noexcept {
  using Kind = EntityTarget::Kind;
  if (entity < kFirstProjectileEntity) return EntityTarget{Kind::kTumbet, entity};
  if (entity < kFirstGraveEntity) return EntityTarget{Kind::kProjectile, entity - kFirstProjectileEntity};
  if (entity < kTerrainEntity) return EntityTarget{Kind::kGrave, entity - kFirstGraveEntity};
  if (entity == kTerrainEntity) return EntityTarget{Kind::kTerrain, 0};
  if (entity <= kLastEntity) return EntityTarget{Kind::kProjectile, entity - 97u};
  return std::nullopt;
}

ProjectileRecord vacant_projectile_record() noexcept {
  ProjectileRecord record{};
  record.body.contact.present = kVacantRecordTag;
  return record;
}

GraveRecord vacant_grave_record() noexcept {
  GraveRecord grave{};
  grave.body.contact.present = kVacantRecordTag;
  return grave;
}

ProjectileTable initial_projectile_table() {
  return ProjectileTable(kInitialProjectileRecords, vacant_projectile_record());
}

GraveTable vacant_grave_table() noexcept {
  GraveTable graves{};
  graves.fill(vacant_grave_record());
  return graves;
}

std::optional<std::size_t> take_projectile_slot(ProjectileTable& table) {
  for (std::size_t i = 0; i < table.size(); ++i) {
    if (table[i].vacant()) return i;
  }
  if (table.size() >= kProjectileTableCapacity) return std::nullopt;
  table.push_back(vacant_projectile_record());
  return table.size() - 1;
}

}  // namespace zk::engine
