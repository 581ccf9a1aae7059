// The vacant forms of the projectile table's records and graves, the table's slot taking, and the
// mapping from entity ids back to the records they name.
#include "zk/engine/projectile_record.h"

#include <algorithm>
#include <bit>

#include "zk/base/crash.h"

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

ProjectileTable::ProjectileTable(ProjectileTable&& other) noexcept {
  // A table under an undo hands over its records as they are; its undo stays behind, and logs them
  // all first, as they leave. The records' marks go with them.
  if (other.undo_open_) {
    other.note_from(0);
  } else {
    take_undo_storage(other);
  }
  records_ = std::move(other.records_);
  reached_ = std::move(other.reached_);
  other.records_.clear();
  other.reached_.clear();
}

ProjectileTable& ProjectileTable::operator=(const ProjectileTable& other) {
  if (this != &other) {
    note_from(0);
    records_ = other.records_;
    // A record of this table that is out for change now holds the other table's record.
    grown(0);
  }
  return *this;
}

ProjectileTable& ProjectileTable::operator=(ProjectileTable&& other) noexcept {
  if (this != &other) {
    if (undo_open_) note_from(0);
    if (other.undo_open_) other.note_from(0);
    if (!undo_open_ && !other.undo_open_) take_undo_storage(other);
    records_ = std::move(other.records_);
    reached_ = std::move(other.reached_);
    other.records_.clear();
    other.reached_.clear();
  }
  return *this;
}

std::size_t ProjectileTable::next_occupied(std::size_t first) const noexcept {
  const std::size_t size = records_.size();
  if (first >= size) return size;
  std::size_t word = first >> 6;
  std::uint64_t bits = reached_[word] & (~std::uint64_t{0} << (first & 63));
  const std::size_t words = (size + 63) / 64;
  while (true) {
    while (bits != 0) {
      const std::size_t index = word * 64 + static_cast<std::size_t>(std::countr_zero(bits));
      if (index >= size) return size;
      if (!records_[index].vacant()) return index;
      bits &= bits - 1;
    }
    if (++word >= words) return size;
    bits = reached_[word];
  }
}

void ProjectileTable::grown(std::size_t first) {
  reached_.resize((records_.size() + 63) / 64, 0);
  for (std::size_t i = first; i < records_.size(); ++i) reached_[i >> 6] |= std::uint64_t{1} << (i & 63);
}

void ProjectileTable::recount() {
  // A clear bit already stands for a vacant record, so only the records whose bit is set need a
  // look: the bits end exactly as a look at every record would leave them, and the table, which is
  // large and mostly vacant, is not read through each tick. Words the bits never covered (none,
  // as every growth sets bits for the new records) are looked at in full, and bits past the end go.
  const std::size_t size = records_.size();
  const std::size_t words = (size + 63) / 64;
  reached_.resize(words, ~std::uint64_t{0});
  if (size % 64 != 0) reached_[words - 1] &= (std::uint64_t{1} << (size % 64)) - 1;
  for (std::size_t word = 0; word < words; ++word) {
    for (std::uint64_t left = reached_[word]; left != 0; left &= left - 1) {
      const std::size_t bit = static_cast<std::size_t>(std::countr_zero(left));
      if (records_[word * 64 + bit].vacant()) reached_[word] &= ~(std::uint64_t{1} << bit);
    }
  }
}

void ProjectileTable::open_undo() {
  ZK_CHECK(!undo_open_, "the world-object table opens one undo at a time");
  // No record is out for change between ticks: the table can look at every record afresh.
  recount();
  undo_open_ = true;
  undo_length_ = records_.size();
  logged_.assign((undo_length_ + 63) / 64, 0);
  log_.clear();
}

void ProjectileTable::rollback_undo() {
  ZK_CHECK(undo_open_, "the world-object table rolls back an open undo");
  // Records appended past the opening length go first; a shortened table is lengthened again, and
  // every record it lost is in the log.
  const std::size_t kept = std::min(records_.size(), undo_length_);
  records_.resize(undo_length_);
  // The logged records were marked when they were handed out; the ones the table lengthened again
  // are marked here.
  grown(kept);
  for (const Logged& logged : log_) records_[logged.index] = logged.before;
  close_undo();
}

void ProjectileTable::close_undo() noexcept {
  undo_open_ = false;
  undo_length_ = 0;
  logged_.clear();
  log_.clear();
}

void ProjectileTable::note_from(std::size_t first) {
  if (!undo_open_) {
    grown(first);
    return;
  }
  for (std::size_t i = first; i < records_.size(); ++i) note(i);
}

void ProjectileTable::take_undo_storage(ProjectileTable& other) noexcept {
  // Both undos are closed, so both logs are empty and only their storage changes hands: swapping it
  // leaves each table with storage it can reuse and frees none.
  log_.swap(other.log_);
  logged_.swap(other.logged_);
}

void ProjectileTable::log(std::size_t index) {
  logged_[index >> 6] |= std::uint64_t{1} << (index & 63);
  log_.push_back(Logged{index, records_[index]});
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
  // The search reads: only the record taken is the caller's to change.
  const ProjectileTable& records = table;
  for (std::size_t i = 0; i < records.size(); ++i) {
    if (records[i].vacant()) return i;
  }
  if (table.size() >= kProjectileTableCapacity) return std::nullopt;
  table.push_back(vacant_projectile_record());
  return table.size() - 1;
}

}  // namespace zk::engine
