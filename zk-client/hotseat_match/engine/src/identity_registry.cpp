// The physical identity registry. Ranks of the live entries are always exactly 0 to order_count - 1;
// promotion and removal keep that by shifting the ranks they pass over.
#include "zk/engine/identity_registry.h"

#include <cstdlib>

#include "zk/base/crash.h"
#include "zk/sim/sound_ids.h"

namespace zk::engine {

using base::TextError;
using sim::kActorSlots;
using sim::MatchActorSlot;
using sim::MovementRecord;

std::uint16_t PhysicalIdentity::index() const noexcept {
  return static_cast<std::uint16_t>(bytes[2] | (bytes[3] << 8));
}

std::uint64_t PhysicalIdentity::value() const noexcept {
  std::uint64_t v = 0;
  for (int i = 7; i >= 0; --i) v = (v << 8) | bytes[8 + static_cast<std::size_t>(i)];
  return v;
}

PhysicalIdentity PhysicalIdentity::actor(std::uint8_t slot) noexcept {
  PhysicalIdentity id;
  id.bytes[0] = 0;
  id.bytes[1] = slot;
  return id;
}

namespace {
PhysicalIdentity indexed(std::uint8_t kind, std::uint16_t index, std::uint64_t value) noexcept {
  PhysicalIdentity id;
  id.bytes[0] = kind;
  id.bytes[2] = static_cast<std::uint8_t>(index);
  id.bytes[3] = static_cast<std::uint8_t>(index >> 8);
  for (std::size_t i = 0; i < 8; ++i) id.bytes[8 + i] = static_cast<std::uint8_t>(value >> (8 * i));
  return id;
}
}  // namespace

PhysicalIdentity PhysicalIdentity::world_object(std::uint16_t index, std::uint64_t serial) noexcept {
  return indexed(1, index, serial);
}
PhysicalIdentity PhysicalIdentity::grave(std::uint16_t slot, std::uint64_t value) noexcept {
  return indexed(2, slot, value);
}

bool operator==(const PhysicalIdentity& a, const PhysicalIdentity& b) noexcept {
  if (a.kind() != b.kind()) return false;
  if (a.kind() == 0) return a.slot() == b.slot();
  if (a.kind() == 1 || a.kind() == 2) return a.index() == b.index() && a.value() == b.value();
  return a.bytes == b.bytes;
}

std::size_t PhysicalIdentityHash::operator()(const PhysicalIdentity& id) const noexcept {
  std::uint64_t h = id.kind();
  if (id.kind() == 0) {
    h = h * 1000003u + id.slot();
  } else if (id.kind() == 1 || id.kind() == 2) {
    h = (h * 1000003u + id.index()) * 1000003u + id.value();
  } else {
    for (std::uint8_t b : id.bytes) h = h * 131u + b;
  }
  return static_cast<std::size_t>(h ^ (h >> 29));
}

CommonRegistry new_common_registry() {
  CommonRegistry r;
  r.entries.resize(kRegistryInitialEntries);
  for (std::size_t i = 0; i < kRegistryInitialEntries; ++i) {
    r.entries[i].identity.bytes[0] = kVacantIdentityKind;
    r.entries[i].own_index = static_cast<std::uint16_t>(i);
  }
  r.order.assign(kRegistryInitialEntries, 0);
  r.free.reserve(kRegistryInitialEntries);
  for (std::uint16_t i = 256; i < 608; ++i) r.free.push_back(i);
  for (std::uint16_t i = 0; i < 256; ++i) r.free.push_back(i);
  r.free_count = kRegistryInitialEntries;
  r.index.reserve(896);
  return r;
}

std::expected<std::uint16_t, TextError> register_physical_identity(CommonRegistry& r,
                                                                   const PhysicalIdentity& identity) {
  if (r.index.contains(identity))
    return std::unexpected(TextError("The physical identity is already registered."));
  std::uint16_t idx = 0;
  if (r.free_count > 0) {
    idx = r.free[r.free_count - 1];
    --r.free_count;
  } else {
    if (r.entries.size() >= kRegistryEntryLimit) {
      return std::unexpected(TextError("The bounded normal physical registry is full."));
    }
    idx = static_cast<std::uint16_t>(r.entries.size());
    RegistryEntry vacant;
    vacant.identity.bytes[0] = kVacantIdentityKind;
    vacant.own_index = idx;
    r.entries.push_back(vacant);
    r.order.push_back(0);
    r.free.push_back(0);
  }
  RegistryEntry& e = r.entries[idx];
  e.identity = identity;
  e.rank = static_cast<std::uint32_t>(r.order_count);
  e.own_index = idx;
  r.index.emplace(identity, idx);
  r.order[r.order_count] = idx;
  ++r.order_count;
  return idx;
}

std::expected<void, TextError> unregister_physical_identity(CommonRegistry& r,
                                                            const PhysicalIdentity& identity) {
  auto it = r.index.find(identity);
  if (it == r.index.end()) return std::unexpected(TextError("The physical identity is not registered."));
  const std::uint16_t idx = it->second;
  std::uint64_t p = r.order_count;
  for (std::uint64_t i = 0; i < r.order_count; ++i) {
    if (r.order[i] == idx) {
      p = i;
      break;
    }
  }
  ZK_CHECK(p < r.order_count, "registered identity has a physical traversal cell");
  const std::uint32_t removed_rank = r.entries[idx].rank;
  for (std::uint64_t i = 0; i < r.order_count; ++i) {
    RegistryEntry& e = r.entries[r.order[i]];
    if (e.rank > removed_rank) --e.rank;
  }
  --r.order_count;
  r.order[p] = r.order[r.order_count];
  r.entries[idx].identity = PhysicalIdentity{};
  r.entries[idx].identity.bytes[0] = kVacantIdentityKind;
  r.index.erase(it);
  r.free[r.free_count] = idx;
  ++r.free_count;
  return {};
}

std::uint16_t promote_physical_identity(CommonRegistry& r, std::uint16_t entry) {
  ZK_CHECK(entry < r.entries.size() && r.entries[entry].live(), "live physical identity");
  const std::uint32_t rank = r.entries[entry].rank;
  if (rank == 0) return entry;
  for (std::uint64_t i = 0; i < r.order_count; ++i) {
    RegistryEntry& e = r.entries[r.order[i]];
    if (e.rank < rank) ++e.rank;
  }
  r.entries[entry].rank = 0;
  return entry;
}

std::optional<std::uint32_t> physical_identity_rank(const CommonRegistry& r,
                                                    const PhysicalIdentity& identity) {
  if (r.index.empty()) return std::nullopt;
  auto it = r.index.find(identity);
  if (it == r.index.end()) return std::nullopt;
  const RegistryEntry& e = r.entries[it->second];
  ZK_CHECK(e.live(), "live physical ID has its retained entry");
  return e.rank;
}

std::vector<std::uint32_t> common_registry_words(const CommonRegistry& r) {
  std::vector<std::uint32_t> words;
  words.reserve(2 + 6 * r.order_count + r.free_count);
  words.push_back(static_cast<std::uint32_t>(r.order_count));
  words.push_back(static_cast<std::uint32_t>(r.free_count));
  for (std::uint64_t i = 0; i < r.order_count; ++i) {
    const RegistryEntry& e = r.entries[r.order[i]];
    ZK_CHECK(e.live(), "registered identity");
    const std::uint8_t kind = e.identity.kind();
    words.push_back(e.own_index);
    words.push_back(kind);
    words.push_back(kind == 0 ? e.identity.slot() : e.identity.index());
    const std::uint64_t value = kind == 0 ? 0 : e.identity.value();
    words.push_back(static_cast<std::uint32_t>(value));
    words.push_back(static_cast<std::uint32_t>(value >> 32));
    words.push_back(e.rank);
  }
  for (std::uint64_t i = 0; i < r.free_count; ++i) words.push_back(r.free[i]);
  return words;
}

std::optional<FoundActorIdentity> find_actor_identity(std::uint64_t& position, std::uint8_t slot,
                                                      const CommonRegistry& r) {
  while (position < r.order_count) {
    const std::uint16_t idx = r.order[position];
    ++position;
    const RegistryEntry& e = r.entries[idx];
    ZK_CHECK(e.live(), "live physical identity");
    if (e.identity.kind() == 0 && e.identity.slot() == slot)
      return FoundActorIdentity{e.identity, e.rank, idx};
  }
  return std::nullopt;
}

std::expected<std::optional<CommonCueRecord>, TextError> late_fuse_warning_cue(std::uint32_t selector,
                                                                               std::int32_t x, std::int32_t y,
                                                                               std::int32_t radius,
                                                                               const CommonRegistry& r,
                                                                               const SlotTable& slots) {
  if (selector >= 3) {
    return std::unexpected(TextError("The late-fuse warning selector is outside437cc0's three cases."));
  }
  std::optional<std::int64_t> best;
  std::uint32_t best_team = 0;
  for (std::uint64_t i = 0; i < r.order_count; ++i) {
    const RegistryEntry& e = r.entries[r.order[i]];
    ZK_CHECK(e.live(), "live physical identity");
    if (e.identity.kind() != 0 || e.identity.slot() >= kActorSlots) continue;
    const MatchActorSlot& s = slots[e.identity.slot()];
    if (!s.occupied()) continue;
    const std::uint32_t category = s.movement.category & 31u;
    if (category != 9 && category != 10) continue;
    const std::int64_t d = std::llabs((static_cast<std::int64_t>(x) - s.movement.x) >> 16) +
                           std::llabs((static_cast<std::int64_t>(y) - s.movement.y) >> 16);
    if (d <= radius && (!best || d < *best)) {
      best = d;
      best_team = s.movement.team;
    }
  }
  if (!best) return std::optional<CommonCueRecord>{};
  CommonCueRecord cue;
  cue.team = best_team;
  cue.sound = sim::kLateFuseWarningSounds[selector];
  return std::optional<CommonCueRecord>{cue};
}

std::expected<std::uint32_t, TextError> collect_controller_reply_actors(std::uint32_t team, std::int32_t x,
                                                                        std::int32_t y,
                                                                        const CommonRegistry& r,
                                                                        const SlotTable& slots) {
  std::optional<std::int64_t> chosen;
  std::uint32_t chosen_team = team;
  for (std::uint64_t i = 0; i < r.order_count; ++i) {
    const RegistryEntry& e = r.entries[r.order[i]];
    ZK_CHECK(e.live(), "live physical identity");
    if (e.identity.kind() != 0) continue;
    if (e.identity.slot() >= kActorSlots || !slots[e.identity.slot()].occupied()) {
      return std::unexpected(TextError("The controller reply physical actor is absent."));
    }
    const MovementRecord& m = slots[e.identity.slot()].movement;
    if (m.category != 9 || m.team == team) continue;
    const std::int64_t d =
        std::llabs(static_cast<std::int64_t>(x) - m.x) + std::llabs(static_cast<std::int64_t>(y) - m.y);
    if (!chosen || d >= *chosen) {
      chosen = d;
      chosen_team = m.team;
    }
  }
  return chosen_team;
}

}  // namespace zk::engine
