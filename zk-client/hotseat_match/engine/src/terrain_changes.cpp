// The terrain change log's cached, incremental rebuild and the copies of the current terrain.
#include "zk/engine/terrain_changes.h"

#include <algorithm>
#include <utility>

#include "zk/base/crash.h"
#include "zk/terrain_source/blast_staging.h"

namespace zk::engine {
namespace {

constexpr std::string_view kCacheBorrowed = "changed terrain cache is not borrowed while it changes";

ChangedTerrainCache copy_cache(const ChangedTerrainCache& cache) {
  return ChangedTerrainCache{cache.craters, terrain_source::copy_terrain_checkpoint(cache.terrain),
                             cache.source, cache.girders};
}

// Whether the cache was built from this source and its applied craters are the log's first ones.
bool cache_prefix_matches(const ChangedTerrainCache& cache, const TerrainChangeLog& log,
                          const TerrainSource& source) {
  // The size test must precede std::equal, which reads as many craters from the log as the cache
  // holds.
  return cache.source == source.instance() && log.craters.size() >= cache.craters.size() &&
         std::equal(cache.craters.begin(), cache.craters.end(), log.craters.begin());
}

// An incomplete cache has an empty girders value, which compares unequal to every size, so it is
// never taken as current.
bool cache_current(const ChangedTerrainCache& cache, const TerrainChangeLog& log,
                   const TerrainSource& source) {
  return cache_prefix_matches(cache, log, source) && cache.craters.size() == log.craters.size() &&
         cache.girders == log.girders.size();
}

// The next unapplied stamp must not belong before a crater already in the cache. With 3 craters
// cached, a new stamp at position 3 can still be added, but one at position 2 needs a rebuild from
// the source.
bool can_resume(const ChangedTerrainCache& cache, const TerrainChangeLog& log, const TerrainSource& source) {
  if (!cache_prefix_matches(cache, log, source) || !cache.girders) return false;
  const std::size_t j = *cache.girders;
  if (j > log.girders.size()) return false;
  return j == log.girders.size() || log.girders[j].position >= cache.craters.size();
}

std::expected<void, base::TextError> apply_stamp(TerrainCheckpoint& terrain, const TerrainSource& source,
                                                 const GirderStamp& stamp, const GirderStamper* girders) {
  // Tested per stamp, so a log that holds only craters can be rebuilt without a stamper.
  if (girders == nullptr) {
    return std::unexpected(base::TextError("The Girder image palette is not bound to this match."));
  }
  return girders->stamp_girder_pixels(terrain, source, stamp.stamp_word, stamp.placement_word);
}

std::expected<void, base::TextError> apply_crater(TerrainCheckpoint& terrain, const TerrainSource& source,
                                                  const CraterRecord& crater) {
  terrain_source::BlastPlanes planes = terrain_source::blast_planes_of(terrain);
  return terrain_source::stage_blast_planes(planes, source, crater.x, crater.y, crater.size);
}

}  // namespace

TerrainChangeLog::TerrainChangeLog(const TerrainChangeLog& other)
    : craters(other.craters), girders(other.girders) {
  // The borrow count is not copied: the views point at the other log and its cache, not at this
  // copy.
  if (other.cache_) cache_ = copy_cache(*other.cache_);
}

TerrainChangeLog& TerrainChangeLog::operator=(const TerrainChangeLog& other) {
  if (this == &other) return *this;
  // Views read the cache through a pointer to this log, so the cache may not be replaced while one
  // is out.
  ZK_CHECK(borrows_ == 0, kCacheBorrowed);
  // The copy is made before any member changes, so an exception while copying the cache leaves
  // this log as it was.
  std::optional<ChangedTerrainCache> cache;
  if (other.cache_) cache = copy_cache(*other.cache_);
  craters = other.craters;
  girders = other.girders;
  cache_ = std::move(cache);
  return *this;
}

TerrainChangeLog::TerrainChangeLog(TerrainChangeLog&& other) noexcept
    : craters(std::move(other.craters)), girders(std::move(other.girders)) {
  ZK_CHECK(other.borrows_ == 0, kCacheBorrowed);
  cache_ = std::move(other.cache_);
  // A moved-from optional still holds a value, so without the reset the other log would keep a
  // cache whose contents were moved away.
  other.cache_.reset();
}

TerrainChangeLog& TerrainChangeLog::operator=(TerrainChangeLog&& other) noexcept {
  if (this == &other) return *this;
  ZK_CHECK(borrows_ == 0 && other.borrows_ == 0, kCacheBorrowed);
  craters = std::move(other.craters);
  girders = std::move(other.girders);
  cache_ = std::move(other.cache_);
  other.cache_.reset();
  return *this;
}

TerrainChangeLog::~TerrainChangeLog() {
  // A view outliving its log would be left with a dangling pointer.
  ZK_CHECK(borrows_ == 0, kCacheBorrowed);
}

// Only the records are cut back; the cache stays, so views already handed out keep their terrain.
// A cache that holds more craters or stamps than the shortened log fails the prefix or count test
// at the next request and is rebuilt.
void TerrainChangeLog::rollback(TerrainChangeMark mark) noexcept {
  ZK_CHECK(mark.craters <= craters.size() && mark.girders <= girders.size(),
           "terrain change log rolls back to an earlier mark");
  craters.resize(mark.craters);
  girders.resize(mark.girders);
}

ChangedTerrainView::ChangedTerrainView(TerrainChangeLog& log) noexcept : log_(&log) {
  ++log.borrows_;
}

// The borrow passes over with the pointer, so the count does not change. The emptied view holds
// null and releases nothing when destroyed.
ChangedTerrainView::ChangedTerrainView(ChangedTerrainView&& other) noexcept
    : log_(std::exchange(other.log_, nullptr)) {}

ChangedTerrainView& ChangedTerrainView::operator=(ChangedTerrainView&& other) noexcept {
  if (this != &other) {
    // This view's old borrow ends before it takes over the other's.
    if (log_ != nullptr) --log_->borrows_;
    log_ = std::exchange(other.log_, nullptr);
  }
  return *this;
}

ChangedTerrainView::~ChangedTerrainView() {
  if (log_ != nullptr) --log_->borrows_;
}

const TerrainCheckpoint& ChangedTerrainView::terrain() const noexcept {
  ZK_CHECK(log_ != nullptr && log_->cache_.has_value(), "changed terrain view holds its cache");
  return log_->cache_->terrain;
}

// Returns a view of the source terrain with the whole log applied. A current cache is shared, even
// while other views are out; otherwise the cache is extended or rebuilt, which needs all views to
// be gone.
std::expected<ChangedTerrainView, base::TextError> terrain_with_changes(TerrainChangeLog& log,
                                                                        const TerrainSource& source,
                                                                        const GirderStamper* girders) {
  if (log.cache_ && cache_current(*log.cache_, log, source)) return ChangedTerrainView(log);

  ZK_CHECK(log.borrows_ == 0, kCacheBorrowed);
  // The cache is taken out of the log first, so an error halfway leaves no cache rather than a
  // partly changed one.
  std::optional<ChangedTerrainCache> cached = std::exchange(log.cache_, std::nullopt);
  std::size_t i = 0;
  std::size_t j = 0;
  TerrainCheckpoint terrain;
  if (cached && can_resume(*cached, log, source)) {
    i = cached->craters.size();
    j = *cached->girders;
    terrain = std::move(cached->terrain);
  } else {
    terrain = terrain_source::checkpoint_terrain(source);
  }
  cached.reset();

  // Every stamp comes after exactly the craters recorded before it. A stamp whose position lies
  // beyond the last crater or below an earlier stamp's is never reached, and neither are the stamps
  // after it: the cache is then incomplete.
  const std::size_t n = log.craters.size();
  // The loop includes n, so stamps placed after the last crater are reached. With 2 craters and
  // stamps at 0 and 2 the order is stamp, crater, crater, stamp.
  for (std::size_t p = i; p <= n; ++p) {
    // Several stamps at one position are applied in the order of the log.
    while (j < log.girders.size() && log.girders[j].position == p) {
      if (auto stamped = apply_stamp(terrain, source, log.girders[j], girders); !stamped) {
        return std::unexpected(std::move(stamped).error());
      }
      ++j;
    }
    if (p < n) {
      if (auto staged = apply_crater(terrain, source, log.craters[p]); !staged) {
        return std::unexpected(std::move(staged).error());
      }
    }
  }

  // Left empty when some stamps were not reached. Such a cache is neither current nor resumable,
  // so each later call starts again from the source.
  std::optional<std::size_t> applied;
  if (j == log.girders.size()) applied = j;
  log.cache_ = ChangedTerrainCache{log.craters, std::move(terrain), source.instance(), applied};
  return ChangedTerrainView(log);
}

std::expected<TerrainCheckpoint, base::TextError> current_terrain_copy(TerrainChangeLog& log,
                                                                       const TerrainSource& source,
                                                                       const GirderStamper* girders) {
  if (log.empty()) return terrain_source::checkpoint_terrain(source);
  auto view = terrain_with_changes(log, source, girders);
  if (!view) return std::unexpected(std::move(view).error());
  // The copy is finished before the local view is destroyed, and the borrow ends with this call.
  return terrain_source::copy_terrain_checkpoint(view->terrain());
}

// An empty result means that the log is empty and the source's own terrain stands.
std::expected<std::optional<TerrainCheckpoint>, base::TextError> optional_terrain_copy(
    const TerrainSource& source, TerrainChangeLog& log, const GirderStamper* girders) {
  if (log.empty()) return std::optional<TerrainCheckpoint>();
  auto copy = current_terrain_copy(log, source, girders);
  if (!copy) return std::unexpected(std::move(copy).error());
  return std::optional<TerrainCheckpoint>(std::move(*copy));
}

std::expected<void, base::TextError> refresh_terrain_copy(std::optional<TerrainCheckpoint>& held,
                                                          const TerrainSource& source, TerrainChangeLog& log,
                                                          const GirderStamper* girders) {
  auto copy = optional_terrain_copy(source, log, girders);
  if (!copy) return std::unexpected(std::move(copy).error());
  // Reached only on success, so a failure leaves the held copy alone. With an empty log this
  // clears the held copy.
  held = std::move(*copy);
  return {};
}

std::expected<ChangedTerrainBytes, base::TextError> terrain_layout_after_changes(
    TerrainChangeLog& log, const TerrainSource& source, const GirderStamper* girders) {
  ChangedTerrainBytes result;
  if (!log.empty()) {
    auto view = terrain_with_changes(log, source, girders);
    if (!view) return std::unexpected(std::move(view).error());
    // Read before the view is moved, because the moved-from view no longer has a log. The cache
    // itself stays in place.
    result.bytes_ = view->plane();
    // The view travels with the bytes and keeps the cache borrowed, so the log cannot rebuild it
    // while the result lives.
    result.view_.emplace(std::move(*view));
    return result;
  }
  (void)terrain_source::terrain_layout_view(source);
  result.bytes_ = source.plane();
  return result;
}

}  // namespace zk::engine
