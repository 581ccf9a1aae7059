// The changed terrain of a match. The engine never writes blasts and girders into its terrain source
// during a turn; it records them in the terrain change log, and whoever needs the current landscape
// asks for the source with every recorded change applied in order. The rebuilt terrain is cached in
// the log and rebuilt incrementally: only the changes recorded after the cached state are applied.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <vector>

#include "zk/base/text_error.h"
#include "zk/terrain_source/terrain_views.h"

namespace zk::engine {

using terrain_source::TerrainCheckpoint;
using terrain_source::TerrainSource;

// One blast crater, in recording order. `fourth` and `flag` take no part in the rebuild but are part
// of the record's identity: a record that differs in them forces a rebuild from the source.
struct CraterRecord {
  std::int32_t x = 0;     // 16.16
  std::int32_t y = 0;     // 16.16
  std::int32_t size = 0;  // the blast power
  std::int32_t fourth = 0;
  std::uint8_t flag = 0;
  friend bool operator==(const CraterRecord&, const CraterRecord&) = default;
};

// One placed girder: applied after exactly the `position` craters that were recorded before it.
struct GirderStamp {
  std::uint64_t stamp_word = 0;  // kind in the low byte, selector in the next
  std::uint64_t position = 0;
  std::uint64_t placement_word = 0;  // two 32-bit halves
  friend bool operator==(const GirderStamp&, const GirderStamp&) = default;
};

// Stamps one girder into a terrain being rebuilt; the girder image bank of the match does it.
class GirderStamper {
 public:
  virtual ~GirderStamper() = default;
  [[nodiscard]] virtual std::expected<void, base::TextError> stamp_girder_pixels(
      TerrainCheckpoint& terrain, const TerrainSource& source, std::uint64_t stamp_word,
      std::uint64_t placement_word) const = 0;
};

// The last rebuilt terrain: the crater records applied, the terrain, the source it was built from
// (its instance number, which no other source and no later plane of the same source shares), and the
// number of girder stamps applied (nothing: incomplete, never resumed from).
struct ChangedTerrainCache {
  std::vector<CraterRecord> craters;
  TerrainCheckpoint terrain;
  std::uint64_t source = 0;
  std::optional<std::size_t> girders;
};

class ChangedTerrainView;

// The lengths of both lists at one moment, to roll the log back to.
struct TerrainChangeMark {
  std::size_t craters = 0;
  std::size_t girders = 0;
  friend bool operator==(const TerrainChangeMark&, const TerrainChangeMark&) = default;
};

class TerrainChangeLog {
 public:
  TerrainChangeLog() = default;
  // A copy holds its own copy of the cache (so a working copy of the engine resumes from it); the
  // borrows are not copied. Copying onto, moving or dropping a log whose cache is borrowed is a
  // broken invariant.
  TerrainChangeLog(const TerrainChangeLog& other);
  TerrainChangeLog& operator=(const TerrainChangeLog& other);
  TerrainChangeLog(TerrainChangeLog&&) noexcept;
  TerrainChangeLog& operator=(TerrainChangeLog&&) noexcept;
  ~TerrainChangeLog();

  std::vector<CraterRecord> craters;
  std::vector<GirderStamp> girders;

  // Empty when neither list holds a record; then the source itself is the current terrain.
  [[nodiscard]] bool empty() const noexcept { return craters.empty() && girders.empty(); }

  // Records appended after the mark are dropped by rollback; a mark beyond the current lengths is a
  // broken invariant. The cache is kept: a cache holding dropped records is no longer resumed from.
  [[nodiscard]] TerrainChangeMark mark() const noexcept { return {craters.size(), girders.size()}; }
  void rollback(TerrainChangeMark mark) noexcept;

  [[nodiscard]] const std::optional<ChangedTerrainCache>& cache() const noexcept { return cache_; }
  // The number of views that hold the cache borrowed.
  [[nodiscard]] std::size_t cache_borrows() const noexcept { return borrows_; }

 private:
  friend class ChangedTerrainView;
  friend std::expected<ChangedTerrainView, base::TextError> terrain_with_changes(TerrainChangeLog&,
                                                                                 const TerrainSource&,
                                                                                 const GirderStamper*);
  std::optional<ChangedTerrainCache> cache_;
  std::size_t borrows_ = 0;
};

// A shared borrow of the log's cached terrain, released when the view is dropped. The log must
// outlive the view and must not be rebuilt while a view is held (the crash path).
class ChangedTerrainView {
 public:
  ChangedTerrainView(const ChangedTerrainView&) = delete;
  ChangedTerrainView& operator=(const ChangedTerrainView&) = delete;
  ChangedTerrainView(ChangedTerrainView&& other) noexcept;
  ChangedTerrainView& operator=(ChangedTerrainView&& other) noexcept;
  ~ChangedTerrainView();

  [[nodiscard]] const TerrainCheckpoint& terrain() const noexcept;
  [[nodiscard]] std::span<const std::uint8_t> plane() const noexcept { return terrain().plane; }

 private:
  friend std::expected<ChangedTerrainView, base::TextError> terrain_with_changes(TerrainChangeLog&,
                                                                                 const TerrainSource&,
                                                                                 const GirderStamper*);
  explicit ChangedTerrainView(TerrainChangeLog& log) noexcept;
  TerrainChangeLog* log_ = nullptr;
};

// The source with every recorded change applied: girder stamps through `girders` (the match's girder
// bank; a log with stamps and no bank fails with "The Girder image palette is not bound to this
// match."), craters through stage_blast_planes. Fails with the text of the first change that could
// not be applied; the cache is then empty.
[[nodiscard]] std::expected<ChangedTerrainView, base::TextError> terrain_with_changes(
    TerrainChangeLog& log, const TerrainSource& source, const GirderStamper* girders);

// An owned copy of the current terrain: a checkpoint of the source when the log is empty, else a copy
// of the changed terrain.
[[nodiscard]] std::expected<TerrainCheckpoint, base::TextError> current_terrain_copy(
    TerrainChangeLog& log, const TerrainSource& source, const GirderStamper* girders);

// Nothing when the log is empty, else the copy of current_terrain_copy.
[[nodiscard]] std::expected<std::optional<TerrainCheckpoint>, base::TextError> optional_terrain_copy(
    const TerrainSource& source, TerrainChangeLog& log, const GirderStamper* girders);

// Replaces the held copy by optional_terrain_copy's result; on failure the held copy stays.
[[nodiscard]] std::expected<void, base::TextError> refresh_terrain_copy(
    std::optional<TerrainCheckpoint>& held, const TerrainSource& source, TerrainChangeLog& log,
    const GirderStamper* girders);

// The terrain bytes as the engine currently sees them: the source's own plane (borrowed) for an empty
// log, else the changed terrain's plane, borrowed from the log's cache while this value lives.
class ChangedTerrainBytes {
 public:
  [[nodiscard]] std::span<const std::uint8_t> bytes() const noexcept { return bytes_; }
  // Whether the bytes are the changed terrain's rather than the source's own.
  [[nodiscard]] bool changed() const noexcept { return view_.has_value(); }
  [[nodiscard]] const ChangedTerrainView* view() const noexcept { return view_ ? &*view_ : nullptr; }

 private:
  friend std::expected<ChangedTerrainBytes, base::TextError> terrain_layout_after_changes(
      TerrainChangeLog&, const TerrainSource&, const GirderStamper*);
  std::span<const std::uint8_t> bytes_;
  std::optional<ChangedTerrainView> view_;
};

[[nodiscard]] std::expected<ChangedTerrainBytes, base::TextError> terrain_layout_after_changes(
    TerrainChangeLog& log, const TerrainSource& source, const GirderStamper* girders);

}  // namespace zk::engine
