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

// The index sits in bytes 2 and 3, low byte first: 0x34 and 0x12 read as 0x1234.
std::uint16_t PhysicalIdentity::index() const noexcept {
  return static_cast<std::uint16_t>(bytes[2] | (bytes[3] << 8));
}

// Walks bytes 15 down to 8, so that byte 8 ends up as the least significant; it is the reverse of
// the loop in indexed().
std::uint64_t PhysicalIdentity::value() const noexcept {
  std::uint64_t v = 0;
  for (int i = 7; i >= 0; --i) v = (v << 8) | bytes[8 + static_cast<std::size_t>(i)];
  return v;
}

// Actors are named by kind 0 and byte 1 alone; equality and hashing ignore the other bytes for
// this kind.
PhysicalIdentity PhysicalIdentity::actor(std::uint8_t slot) noexcept {
  PhysicalIdentity id;
  id.bytes[0] = 0;
  id.bytes[1] = slot;
  return id;
}

namespace {
// World objects and graves share this layout and differ in the kind byte, so the same index and
// value under two kinds are two identities.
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

// Compares the fields that carry meaning for the kind; other kinds, having no known fields, are
// compared byte for byte.
bool operator==(const PhysicalIdentity& a, const PhysicalIdentity& b) noexcept {
  if (a.kind() != b.kind()) return false;
  if (a.kind() == 0) return a.slot() == b.slot();
  if (a.kind() == 1 || a.kind() == 2) return a.index() == b.index() && a.value() == b.value();
  return a.bytes == b.bytes;
}

// Has to read exactly the fields that equality reads for each kind. Mixing in an ignored byte
// would give equal identities different hashes, and lookups would miss them.
std::size_t PhysicalIdentityHash::operator()(const PhysicalIdentity& id) const noexcept {
  std::uint64_t h = id.kind();
  if (id.kind() == 0) {
    h = h * 1000003u + id.slot();
  } else if (id.kind() == 1 || id.kind() == 2) {
    h = (h * 1000003u + id.index()) * 1000003u + id.value();
  } else {
    for (std::uint8_t b : id.bytes) h = h * 131u + b;
  }
  // Folds the high bits into the low ones before the result is narrowed to size_t.
  return static_cast<std::size_t>(h ^ (h >> 29));
}

// Opens an undo scope. The two counts are saved in the mark because they are changed directly,
// without log records. Marks nest, and each has to be closed by rollback or keep before the one
// outside it.
CommonRegistry::Mark CommonRegistry::mark() {
  ++depth_;
  return Mark{log_.size(), depth_, order_count_, free_count_};
}

// Undoes the changes logged since the mark, then closes it. An enclosing mark stays open and can
// still undo what came before.
void CommonRegistry::rollback(const Mark& mark) {
  ZK_CHECK(mark.depth == depth_ && mark.log_length <= log_.size(), "registry marks close innermost first");
  // Newest first, so that a cell changed several times ends as it was when the mark opened.
  while (log_.size() > mark.log_length) {
    const Logged& l = log_.back();
    switch (l.change) {
      case Change::kEntry:
        entries_[l.position] = l.entry;
        break;
      case Change::kOrder:
        order_[l.position] = l.value;
        break;
      case Change::kFree:
        free_[l.position] = l.value;
        break;
      // The inverse of an insertion is an erase, and the other way round; the logged identity, and
      // for an erase the entry number, are enough to do it.
      case Change::kIndexInserted:
        index_.erase(l.entry.identity);
        break;
      case Change::kIndexErased:
        index_.emplace(l.entry.identity, l.value);
        break;
      // The three lists grow together and have to shrink together. Edits to the new entry were
      // logged after the growth, so they have already been undone when it is popped.
      case Change::kGrown:
        entries_.pop_back();
        order_.pop_back();
        free_.pop_back();
        break;
    }
    log_.pop_back();
  }
  order_count_ = mark.order_count;
  free_count_ = mark.free_count;
  keep(mark);
}

// Accepts the changes of the innermost mark. With an outer mark still open the log is kept,
// because that mark may yet roll the same changes back.
void CommonRegistry::keep(const Mark& mark) {
  ZK_CHECK(mark.depth == depth_ && mark.log_length <= log_.size(), "registry marks close innermost first");
  --depth_;
  // With no mark open nothing can be taken back any more.
  if (depth_ == 0) log_.clear();
}

// Changes made with no mark open leave no record and cannot be undone.
void CommonRegistry::log(const Logged& change) {
  if (depth_ != 0) log_.push_back(change);
}

// The old entry is logged before the reference is handed out. Write through the reference at once:
// a later grow() may move the vector and leave it dangling. The same holds for the other two edit
// functions.
RegistryEntry& CommonRegistry::edit_entry(std::uint16_t entry) {
  log(Logged{Change::kEntry, entry, 0, entries_[entry]});
  return entries_[entry];
}

std::uint16_t& CommonRegistry::edit_order(std::uint64_t position) {
  log(Logged{Change::kOrder, static_cast<std::uint16_t>(position), order_[position], {}});
  return order_[position];
}

std::uint16_t& CommonRegistry::edit_free(std::uint64_t position) {
  log(Logged{Change::kFree, static_cast<std::uint16_t>(position), free_[position], {}});
  return free_[position];
}

// Order and free lists get one cell per entry, so either can hold every entry number without a
// further size check.
void CommonRegistry::grow(const RegistryEntry& vacant) {
  log(Logged{Change::kGrown, 0, 0, {}});
  entries_.push_back(vacant);
  order_.push_back(0);
  free_.push_back(0);
}

void CommonRegistry::index_insert(const PhysicalIdentity& identity, std::uint16_t entry) {
  log(Logged{Change::kIndexInserted, 0, 0, RegistryEntry{identity, 0, 0}});
  index_.emplace(identity, entry);
}

// The key and entry number are copied into the log first, because the iterator is invalid once
// erased.
void CommonRegistry::index_erase(Index::const_iterator it) {
  log(Logged{Change::kIndexErased, 0, it->second, RegistryEntry{it->first, 0, 0}});
  index_.erase(it);
}

CommonRegistry new_common_registry() {
  CommonRegistry r;
  r.entries_.resize(kRegistryInitialEntries);
  for (std::size_t i = 0; i < kRegistryInitialEntries; ++i) {
    r.entries_[i].identity.bytes[0] = kVacantIdentityKind;
    r.entries_[i].own_index = static_cast<std::uint16_t>(i);
  }
  r.order_.assign(kRegistryInitialEntries, 0);
  r.free_.reserve(kRegistryInitialEntries);
  // Entries are taken from the back of this list, so the first registrations receive 255, 254 and
  // so on down to 0, followed by 607 down to 256. The two loops push 352 + 256 = 608 numbers, and
  // the constant used for the free count has to agree with that.
  for (std::uint16_t i = 256; i < 608; ++i) r.free_.push_back(i);
  for (std::uint16_t i = 0; i < 256; ++i) r.free_.push_back(i);
  r.free_count_ = kRegistryInitialEntries;
  r.index_.reserve(896);
  // An operation that registers or removes one identity logs a few changes; a promotion one per
  // identity it passes over.
  r.log_.reserve(64);
  return r;
}

// A new identity gets the last rank: with three live entries, ranks 0 to 2 are taken and it
// receives 3. Both refusals come before anything is changed, so a failed call leaves the registry
// as it was.
std::expected<std::uint16_t, TextError> register_physical_identity(CommonRegistry& r,
                                                                   const PhysicalIdentity& identity) {
  if (r.index_.contains(identity))
    return std::unexpected(TextError("The physical identity is already registered."));
  std::uint16_t idx = 0;
  if (r.free_count_ > 0) {
    // The most recently freed entry is reused first. The cell keeps its number and only the count
    // drops, so rollback needs just the saved count to put it back.
    idx = r.free_[r.free_count_ - 1];
    --r.free_count_;
  } else {
    if (r.entries_.size() >= kRegistryEntryLimit) {
      return std::unexpected(TextError("The bounded normal physical registry is full."));
    }
    idx = static_cast<std::uint16_t>(r.entries_.size());
    RegistryEntry vacant;
    vacant.identity.bytes[0] = kVacantIdentityKind;
    vacant.own_index = idx;
    r.grow(vacant);
  }
  // Taken after any growth, which may have moved the entries.
  RegistryEntry& e = r.edit_entry(idx);
  e.identity = identity;
  e.rank = static_cast<std::uint32_t>(r.order_count_);
  e.own_index = idx;
  r.index_insert(identity, idx);
  r.edit_order(r.order_count_) = idx;
  ++r.order_count_;
  return idx;
}

std::expected<void, TextError> unregister_physical_identity(CommonRegistry& r,
                                                            const PhysicalIdentity& identity) {
  const auto it = r.index_.find(identity);
  if (it == r.index_.end()) return std::unexpected(TextError("The physical identity is not registered."));
  const std::uint16_t idx = it->second;
  std::uint64_t p = r.order_count_;
  // The entry's place in the traversal order is not stored, so it has to be searched for; after
  // removals it need not match the rank.
  for (std::uint64_t i = 0; i < r.order_count_; ++i) {
    if (r.order_[i] == idx) {
      p = i;
      break;
    }
  }
  ZK_CHECK(p < r.order_count_, "registered identity has a physical traversal cell");
  const std::uint32_t removed_rank = r.entries_[idx].rank;
  // Closes the gap in the ranks: removing rank 1 from 0, 1, 2, 3 turns 2 and 3 into 1 and 2. It
  // runs while the order list still holds all live entries.
  for (std::uint64_t i = 0; i < r.order_count_; ++i) {
    const std::uint16_t passed = r.order_[i];
    if (r.entries_[passed].rank > removed_rank) --r.edit_entry(passed).rank;
  }
  --r.order_count_;
  const std::uint16_t last = r.order_[r.order_count_];
  // The last cell fills the hole, so removal changes the traversal order of one other entry. When
  // the removed cell is itself the last, it is written back onto itself and falls outside the
  // count.
  r.edit_order(p) = last;
  RegistryEntry& removed = r.edit_entry(idx);
  removed.identity = PhysicalIdentity{};
  removed.identity.bytes[0] = kVacantIdentityKind;
  // Erased through the iterator and not by key, since the caller's identity may be a reference to
  // the entry that has just been made vacant.
  r.index_erase(it);
  r.edit_free(r.free_count_) = idx;
  ++r.free_count_;
  return {};
}

// Moves an entry to rank 0 and pushes those ahead of it back by one: with A, B, C at 0, 1, 2,
// promoting C gives C 0, A 1, B 2. The traversal order and the entry number stay the same.
std::uint16_t promote_physical_identity(CommonRegistry& r, std::uint16_t entry) {
  ZK_CHECK(entry < r.entries_.size() && r.entries_[entry].live(), "live physical identity");
  const std::uint32_t rank = r.entries_[entry].rank;
  if (rank == 0) return entry;
  for (std::uint64_t i = 0; i < r.order_count_; ++i) {
    const std::uint16_t passed = r.order_[i];
    if (r.entries_[passed].rank < rank) ++r.edit_entry(passed).rank;
  }
  r.edit_entry(entry).rank = 0;
  return entry;
}

std::optional<std::uint32_t> physical_identity_rank(const CommonRegistry& r,
                                                    const PhysicalIdentity& identity) {
  if (r.index().empty()) return std::nullopt;
  auto it = r.index().find(identity);
  if (it == r.index().end()) return std::nullopt;
  const RegistryEntry& e = r.entries()[it->second];
  ZK_CHECK(e.live(), "live physical ID has its retained entry");
  return e.rank;
}

// Flattens the registry into two counts, six words per live entry and the free list. Two live and
// 606 free entries give 2 + 12 + 606 = 620 words. Entries follow traversal order, so registries
// with equal ranks but a different history of removals can produce different words.
std::vector<std::uint32_t> common_registry_words(const CommonRegistry& r) {
  std::vector<std::uint32_t> words;
  words.reserve(2 + 6 * r.order_count() + r.free_count());
  words.push_back(static_cast<std::uint32_t>(r.order_count()));
  words.push_back(static_cast<std::uint32_t>(r.free_count()));
  for (std::uint64_t i = 0; i < r.order_count(); ++i) {
    const RegistryEntry& e = r.entries()[r.order()[i]];
    ZK_CHECK(e.live(), "registered identity");
    const std::uint8_t kind = e.identity.kind();
    words.push_back(e.own_index);
    words.push_back(kind);
    // Actors write their slot here and zero for the value, so bytes without meaning for them do
    // not reach the output.
    words.push_back(kind == 0 ? e.identity.slot() : e.identity.index());
    const std::uint64_t value = kind == 0 ? 0 : e.identity.value();
    words.push_back(static_cast<std::uint32_t>(value));
    words.push_back(static_cast<std::uint32_t>(value >> 32));
    words.push_back(e.rank);
  }
  for (std::uint64_t i = 0; i < r.free_count(); ++i) words.push_back(r.free()[i]);
  return words;
}

// The position is a cursor kept by the caller: it is left just past the match, so repeated calls
// go on from there, and equals the live count once the search comes up empty. Removing an identity
// between calls moves the last cell into the hole, which a cursor already past it would skip.
std::optional<FoundActorIdentity> find_actor_identity(std::uint64_t& position, std::uint8_t slot,
                                                      const CommonRegistry& r) {
  while (position < r.order_count()) {
    const std::uint16_t idx = r.order()[position];
    ++position;
    const RegistryEntry& e = r.entries()[idx];
    ZK_CHECK(e.live(), "live physical identity");
    if (e.identity.kind() == 0 && e.identity.slot() == slot)
      return FoundActorIdentity{e.identity, e.rank, idx};
  }
  return std::nullopt;
}

// Picks the nearest occupied actor of category 9 or 10 within the radius and returns a cue for its
// team. Finding none is a success with an empty value; only a bad selector is an error.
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
  for (std::uint64_t i = 0; i < r.order_count(); ++i) {
    const RegistryEntry& e = r.entries()[r.order()[i]];
    ZK_CHECK(e.live(), "live physical identity");
    if (e.identity.kind() != 0 || e.identity.slot() >= kActorSlots) continue;
    const MatchActorSlot& s = slots[e.identity.slot()];
    if (!s.occupied()) continue;
    const std::uint32_t category = s.movement.category & 31u;
    if (category != 9 && category != 10) continue;
    // Distance is the sum of the horizontal and vertical distances in whole pixels, so 3 across
    // and 4 down is 7. The shift comes before the absolute value and rounds down: a raw difference
    // of -1 counts as 1 pixel, while +1 counts as 0.
    const std::int64_t d = std::llabs((static_cast<std::int64_t>(x) - s.movement.x) >> 16) +
                           std::llabs((static_cast<std::int64_t>(y) - s.movement.y) >> 16);
    // The radius is inclusive. The strict comparison keeps the earlier entry in traversal order on
    // a tie, and promotion does not affect that choice.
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

// Returns the team of the farthest category 9 actor that belongs to another team, or the given
// team when there is none. Distances are summed in raw fixed-point units.
std::expected<std::uint32_t, TextError> collect_controller_reply_actors(std::uint32_t team, std::int32_t x,
                                                                        std::int32_t y,
                                                                        const CommonRegistry& r,
                                                                        const SlotTable& slots) {
  std::optional<std::int64_t> chosen;
  std::uint32_t chosen_team = team;
  for (std::uint64_t i = 0; i < r.order_count(); ++i) {
    const RegistryEntry& e = r.entries()[r.order()[i]];
    ZK_CHECK(e.live(), "live physical identity");
    if (e.identity.kind() != 0) continue;
    // A registered actor without an occupied slot is an error here, whereas the warning cue passes
    // over it. The test comes before the category and team filter, so it applies to actors of any
    // team and discards a choice already made.
    if (e.identity.slot() >= kActorSlots || !slots[e.identity.slot()].occupied()) {
      return std::unexpected(TextError("The controller reply physical actor is absent."));
    }
    const MovementRecord& m = slots[e.identity.slot()].movement;
    if (m.category != 9 || m.team == team) continue;
    const std::int64_t d =
        std::llabs(static_cast<std::int64_t>(x) - m.x) + std::llabs(static_cast<std::int64_t>(y) - m.y);
    // Equal distances replace the earlier choice: for 10, 25 and 25 the third actor's team is
    // returned.
    if (!chosen || d >= *chosen) {
      chosen = d;
      chosen_team = m.team;
    }
  }
  return chosen_team;
}

}  // namespace zk::engine
