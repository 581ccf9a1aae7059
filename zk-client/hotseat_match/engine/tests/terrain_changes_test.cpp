/*
 * Checks how a log of craters and girder stamps is replayed over a terrain source into one cached
 * terrain, and when that cache is kept, extended or rebuilt. The tests fill a log, ask for the
 * changed terrain as a view or a copy, and read single pixels from it. A stamping double records
 * what the terrain held at each stamp, and the address of the cached plane tells reuse from
 * rebuild. Views borrow the cache, so a test must let them go before a call that has to change it.
 */
#include "zk/engine/terrain_changes.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "sim_test_support.h"
#include "zk/terrain_source/cluster_terrain.h"

namespace zk::engine::terrain_changes_test {
namespace {

constexpr std::uint16_t kWidth = 128;
constexpr std::uint16_t kHeight = 64;

using sim::test::px;

// The fill goes into every byte of the plane, so 0xFF is solid throughout and 0x0F is solid in the
// first four of each eight columns.
TerrainSource solid_source(std::uint16_t width = kWidth, std::uint16_t height = kHeight,
                           std::uint8_t fill = 0xFF) {
  const auto layout = terrain::monochrome_plane_layout(width, height);
  auto source = TerrainSource::from_plane(std::vector<std::uint8_t>(layout->valid_len, fill), *layout);
  return std::move(*source);
}

// A source with its cluster terrain staged: a solid material plane, colour 3 everywhere and a soil
// tile of colour 8.
TerrainSource source_with_cluster() {
  TerrainSource source = solid_source();
  auto staged = std::make_unique<TerrainSource>(solid_source());
  // One byte per pixel with no stride: pixel (x, y) is at y * 128 + x. The resources below are
  // shared and constant, so copies can point to the same object.
  staged->second_plane.assign(std::size_t{kWidth} * kHeight, 3);
  staged->resources = std::make_shared<const terrain_source::TerrainResources>(
      terrain_source::TerrainResources{std::vector<std::uint8_t>(terrain_source::kSoilTileBytes, 8), 5});
  staged->flag = 5;
  source.staged = std::move(staged);
  return source;
}

// `source` gives the layout and `plane` the bytes, so a changed plane can be read with its
// source's layout. The result is dereferenced without a check: x and y must lie inside the plane.
bool solid(const TerrainSource& source, std::span<const std::uint8_t> plane, int x, int y) {
  return *terrain_source::plane_pixel_solid(source, plane, x, y);
}

CraterRecord crater(int x, int y, std::int32_t power = 10, std::uint8_t flag = 0) {
  return CraterRecord{px(x), px(y), power, 0, flag};
}

// The stamp double: clears the pixel named by the placement word (x in the low half, y in the
// high half), records every call with what the terrain held at that moment, and fails for stamp
// word 99.
class RecordingStamper final : public GirderStamper {
 public:
  struct Call {
    std::uint64_t placement = 0;
    std::vector<std::uint8_t> plane;
  };

  std::expected<void, base::TextError> stamp_girder_pixels(TerrainCheckpoint& terrain,
                                                           const TerrainSource& source,
                                                           std::uint64_t stamp_word,
                                                           std::uint64_t placement_word) const override {
    // Recorded before the refusal and before the pixel is cleared, so a refused stamp counts as a
    // call and the saved plane shows what the stamp found.
    calls.push_back(Call{placement_word, terrain.plane});
    if (stamp_word == 99) return std::unexpected(base::TextError("Girder stamp refused."));
    const auto x = static_cast<std::uint32_t>(placement_word & 0xFFFFFFFF);
    const auto y = static_cast<std::uint32_t>(placement_word >> 32);
    terrain.plane[std::size_t{y} * source.layout().stride + x / 8] &=
        static_cast<std::uint8_t>(~(1u << (x % 8)));
    return {};
  }

  mutable std::vector<Call> calls;
};

// Packs a pixel in the form that the stamp double unpacks: (50, 50) becomes 0x3200000032.
std::uint64_t at(std::uint32_t x, std::uint32_t y) {
  return (std::uint64_t{y} << 32) | x;
}

// The plane that a log gives when built from nothing.
std::vector<std::uint8_t> fresh_plane(const TerrainChangeLog& log, const TerrainSource& source) {
  // The new log takes the records but not the cache, so they are replayed from the source. A
  // stamper of its own leaves the calling test's call count alone, and the bytes are copied out
  // because the view ends with this function.
  TerrainChangeLog fresh;
  fresh.craters = log.craters;
  fresh.girders = log.girders;
  RecordingStamper stamper;
  auto view = terrain_with_changes(fresh, source, &stamper);
  EXPECT_TRUE(view);
  return std::vector<std::uint8_t>(view->plane().begin(), view->plane().end());
}

// The tests compare this address before and after a call: the same one means that the cached plane
// was kept or extended in place. It is null without a cache.
const std::uint8_t* cached_plane(const TerrainChangeLog& log) {
  return log.cache() ? log.cache()->terrain.plane.data() : nullptr;
}

TEST(TerrainChanges, EmptyLogGivesTheSourceItself) {
  const TerrainSource source = source_with_cluster();
  TerrainChangeLog log;
  EXPECT_TRUE(log.empty());

  const auto copy = current_terrain_copy(log, source, nullptr);
  ASSERT_TRUE(copy);
  EXPECT_TRUE(std::ranges::equal(copy->plane, source.plane()));
  ASSERT_NE(copy->staged, nullptr);
  EXPECT_EQ(copy->staged->resources, source.staged->resources);

  const auto optional = optional_terrain_copy(source, log, nullptr);
  ASSERT_TRUE(optional);
  EXPECT_FALSE(optional->has_value());

  // Starts filled, to show that refreshing against an empty log empties it: without changes the
  // source itself is the current terrain.
  std::optional<TerrainCheckpoint> held = terrain_source::checkpoint_terrain(source);
  ASSERT_TRUE(refresh_terrain_copy(held, source, log, nullptr));
  EXPECT_FALSE(held.has_value());

  const auto bytes = terrain_layout_after_changes(log, source, nullptr);
  ASSERT_TRUE(bytes);
  EXPECT_FALSE(bytes->changed());
  EXPECT_EQ(bytes->bytes().data(), source.plane().data());
  EXPECT_EQ(bytes->bytes().size(), source.row_extent());
  EXPECT_FALSE(log.cache().has_value());
}

TEST(TerrainChanges, OneCraterSwitchesToTheChangedCopy) {
  const TerrainSource source = solid_source();
  TerrainChangeLog log;
  log.craters.push_back(crater(40, 30));
  {
    // The result borrows the cache while it lives. The inner block ends it, so the count falls
    // back to 0.
    const auto bytes = terrain_layout_after_changes(log, source, nullptr);
    ASSERT_TRUE(bytes);
    EXPECT_TRUE(bytes->changed());
    EXPECT_NE(bytes->bytes().data(), source.plane().data());
    EXPECT_FALSE(solid(source, bytes->bytes(), 40, 30));
    EXPECT_TRUE(solid(source, bytes->bytes(), 60, 30));
    EXPECT_EQ(log.cache_borrows(), 1u);
  }
  EXPECT_EQ(log.cache_borrows(), 0u);
  EXPECT_TRUE(solid(source, source.plane(), 40, 30));

  const auto copy = current_terrain_copy(log, source, nullptr);
  ASSERT_TRUE(copy);
  EXPECT_FALSE(solid(source, copy->plane, 40, 30));
  EXPECT_NE(copy->plane.data(), cached_plane(log));
  EXPECT_EQ(copy->staged, nullptr);

  std::optional<TerrainCheckpoint> held;
  ASSERT_TRUE(refresh_terrain_copy(held, source, log, nullptr));
  ASSERT_TRUE(held.has_value());
  EXPECT_EQ(held->plane, copy->plane);
}

TEST(TerrainChanges, SecondCallWithoutChangeRebuildsNothing) {
  const TerrainSource source = solid_source();
  TerrainChangeLog log;
  log.craters.push_back(crater(40, 30));
  // The middle number is how many craters come before the stamp, so 1 puts it after the crater.
  // The views below are temporaries, so their borrow is over before the next call.
  log.girders.push_back(GirderStamp{1, 1, at(100, 10)});
  RecordingStamper stamper;
  ASSERT_TRUE(terrain_with_changes(log, source, &stamper));
  const std::uint8_t* first = cached_plane(log);
  ASSERT_TRUE(terrain_with_changes(log, source, &stamper));
  EXPECT_EQ(cached_plane(log), first);
  EXPECT_EQ(stamper.calls.size(), 1u);
}

TEST(TerrainChanges, StampComesAfterTheCratersRecordedBeforeIt) {
  const TerrainSource source = solid_source();
  TerrainChangeLog log;
  const CraterRecord a = crater(20, 20);
  const CraterRecord b = crater(80, 20);
  log.craters = {a, b};
  // Recorded after A: position 1. It clears a pixel outside both craters.
  log.girders.push_back(GirderStamp{1, 1, at(50, 50)});
  RecordingStamper stamper;
  {
    // The replay order is A, stamp, B. The block ends the borrow before crater C has to be
    // applied, because changing a borrowed cache ends the program.
    const auto view = terrain_with_changes(log, source, &stamper);
    ASSERT_TRUE(view);
    ASSERT_EQ(stamper.calls.size(), 1u);
    const std::vector<std::uint8_t>& at_stamp = stamper.calls[0].plane;
    EXPECT_FALSE(solid(source, at_stamp, 20, 20));  // A applied
    EXPECT_TRUE(solid(source, at_stamp, 80, 20));   // B not yet
    EXPECT_FALSE(solid(source, view->plane(), 80, 20));
    EXPECT_FALSE(solid(source, view->plane(), 50, 50));
  }
  ASSERT_TRUE(log.cache());
  EXPECT_EQ(log.cache()->girders, std::optional<std::size_t>(1));
  EXPECT_EQ(log.cache()->craters.size(), 2u);

  // Appending C resumes from the cached terrain: the stamp is not applied again.
  const std::uint8_t* cached = cached_plane(log);
  // The cache holds a leading part of the log, two craters and one stamp, so C is the one record
  // left to apply. The unchanged address and call count show it.
  log.craters.push_back(crater(110, 40));
  const auto resumed = terrain_with_changes(log, source, &stamper);
  ASSERT_TRUE(resumed);
  EXPECT_EQ(stamper.calls.size(), 1u);
  EXPECT_EQ(resumed->plane().data(), cached);
  EXPECT_FALSE(solid(source, resumed->plane(), 110, 40));
  EXPECT_TRUE(std::ranges::equal(resumed->plane(), fresh_plane(log, source)));
}

TEST(TerrainChanges, StampRecordedAfterTheCacheResumesAtItsPosition) {
  const TerrainSource source = solid_source();
  TerrainChangeLog log;
  log.craters = {crater(20, 20)};
  RecordingStamper stamper;
  ASSERT_TRUE(terrain_with_changes(log, source, &stamper));
  const std::uint8_t* cached = cached_plane(log);
  // Position 1 equals the number of cached craters, so the cache can still be extended. The crater
  // pushed next hits the same pixel, and finding it solid at the stamp shows that the stamp came
  // first.
  log.girders.push_back(GirderStamp{1, 1, at(60, 60)});
  log.craters.push_back(crater(60, 60));
  ASSERT_TRUE(terrain_with_changes(log, source, &stamper));
  EXPECT_EQ(cached_plane(log), cached);
  ASSERT_EQ(stamper.calls.size(), 1u);
  // The stamp saw crater 0 and not crater 1.
  EXPECT_FALSE(solid(source, stamper.calls[0].plane, 20, 20));
  EXPECT_TRUE(solid(source, stamper.calls[0].plane, 60, 60));
}

TEST(TerrainChanges, ChangedCraterIdentityForcesARebuildFromTheSource) {
  const TerrainSource source = solid_source();
  TerrainChangeLog log;
  log.craters = {crater(20, 20)};
  log.girders.push_back(GirderStamp{1, 0, at(5, 5)});
  RecordingStamper stamper;
  ASSERT_TRUE(terrain_with_changes(log, source, &stamper));
  const std::uint8_t* cached = cached_plane(log);

  // Rolled back and recorded again with another flag byte: same crater, other identity.
  log.craters[0].flag = 1;
  // The cached crater no longer equals the logged one, so the replay starts over from the source
  // and the stamp runs again: 2 calls now, and 3 after `fourth` has changed.
  ASSERT_TRUE(terrain_with_changes(log, source, &stamper));
  EXPECT_NE(cached_plane(log), cached);
  EXPECT_EQ(stamper.calls.size(), 2u);

  log.craters[0].fourth = 7;
  ASSERT_TRUE(terrain_with_changes(log, source, &stamper));
  EXPECT_EQ(stamper.calls.size(), 3u);
  EXPECT_EQ(log.cache()->craters, log.craters);
}

TEST(TerrainChanges, RollbackDropsLaterRecordsAndTheCacheFollows) {
  const TerrainSource source = solid_source();
  TerrainChangeLog log;
  log.craters = {crater(20, 20)};
  const TerrainChangeMark mark = log.mark();
  EXPECT_EQ(mark, (TerrainChangeMark{1, 0}));
  log.craters.push_back(crater(60, 20));
  log.girders.push_back(GirderStamp{1, 2, at(5, 5)});
  RecordingStamper stamper;
  ASSERT_TRUE(terrain_with_changes(log, source, &stamper));

  // Rolled back and recorded again with another flag: the cache holds the dropped crater, so the
  // terrain is rebuilt from the source.
  log.rollback(mark);
  EXPECT_EQ(log.mark(), mark);
  log.craters.push_back(crater(60, 20, 10, 1));
  const auto view = terrain_with_changes(log, source, &stamper);
  ASSERT_TRUE(view);
  // Still one call: the stamp went with the rollback, so (5, 5) is solid again although the
  // earlier terrain had it cleared.
  EXPECT_EQ(stamper.calls.size(), 1u);
  EXPECT_TRUE(solid(source, view->plane(), 5, 5));
  EXPECT_FALSE(solid(source, view->plane(), 60, 20));
  EXPECT_EQ(log.cache()->craters, log.craters);
}

TEST(TerrainChangesDeathTest, RollbackBeyondTheLogEndsTheProgram) {
  TerrainChangeLog log;
  // The mark asks for one crater and the log has none: a rollback can shorten a log but not extend
  // it.
  EXPECT_DEATH(log.rollback(TerrainChangeMark{1, 0}), "terrain change log rolls back to an earlier mark");
}

TEST(TerrainChanges, AnotherSourceRebuildsFromThatSource) {
  const TerrainSource first = solid_source();
  // Column 100 is bit 4 of its byte (100 % 8), in the clear half of 0x0F; column 99 is bit 3, the
  // last solid one.
  const TerrainSource second = solid_source(kWidth, kHeight, 0x0F);
  TerrainChangeLog log;
  log.craters = {crater(20, 20)};
  ASSERT_TRUE(terrain_with_changes(log, first, nullptr));
  EXPECT_TRUE(solid(first, log.cache()->terrain.plane, 100, 10));
  const auto view = terrain_with_changes(log, second, nullptr);
  ASSERT_TRUE(view);
  EXPECT_FALSE(solid(second, view->plane(), 100, 10));  // column 100 is clear in 0x0F bytes
  EXPECT_TRUE(solid(second, view->plane(), 99, 10));
  EXPECT_EQ(log.cache()->source, second.instance());
}

TEST(TerrainChanges, ChangedSourcePlaneIsNotTakenForTheCachedOne) {
  TerrainSource source = solid_source();
  TerrainChangeLog log;
  log.craters = {crater(20, 20)};
  ASSERT_TRUE(terrain_with_changes(log, source, nullptr));
  // 100 / 8 is byte 12, so this clears columns 96 to 103 of row 10. The log and the source object
  // are the same as before, so a cache kept on those grounds alone would still show the pixel
  // solid.
  source.plane_for_change()[std::size_t{10} * source.layout().stride + 100 / 8] = 0;
  const auto view = terrain_with_changes(log, source, nullptr);
  ASSERT_TRUE(view);
  EXPECT_FALSE(solid(source, view->plane(), 100, 10));
}

TEST(TerrainChanges, FirstFailureIsReturnedAndLeavesNoCache) {
  const TerrainSource source = solid_source();
  TerrainChangeLog log;
  log.craters = {crater(20, 20)};
  ASSERT_TRUE(terrain_with_changes(log, source, nullptr));
  std::optional<TerrainCheckpoint> held;
  ASSERT_TRUE(refresh_terrain_copy(held, source, log, nullptr));
  ASSERT_TRUE(held);
  const std::vector<std::uint8_t> held_plane = held->plane;

  // A strong blast cannot be staged without the cluster terrain.
  log.craters.push_back(crater(60, 20, 80));
  const auto failed = terrain_with_changes(log, source, nullptr);
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().message(), "Blast terrain staging failed: AdditionalComposition");
  // The earlier cache was good, yet a failed replay leaves none behind. `held` is the caller's own
  // copy and keeps its earlier terrain when the refresh fails.
  EXPECT_FALSE(log.cache().has_value());

  const auto refreshed = refresh_terrain_copy(held, source, log, nullptr);
  ASSERT_FALSE(refreshed);
  EXPECT_EQ(refreshed.error().message(), "Blast terrain staging failed: AdditionalComposition");
  ASSERT_TRUE(held);
  EXPECT_EQ(held->plane, held_plane);
  EXPECT_EQ(current_terrain_copy(log, source, nullptr).error().message(),
            "Blast terrain staging failed: AdditionalComposition");
  EXPECT_EQ(terrain_layout_after_changes(log, source, nullptr).error().message(),
            "Blast terrain staging failed: AdditionalComposition");
}

TEST(TerrainChanges, StampFailures) {
  const TerrainSource source = solid_source();
  TerrainChangeLog log;
  log.girders.push_back(GirderStamp{1, 0, at(5, 5)});
  // A log with craters alone works without a stamper, but a stamp that is due makes a null stamper
  // an error.
  EXPECT_EQ(terrain_with_changes(log, source, nullptr).error().message(),
            "The Girder image palette is not bound to this match.");
  log.girders[0].stamp_word = 99;
  RecordingStamper stamper;
  EXPECT_EQ(terrain_with_changes(log, source, &stamper).error().message(), "Girder stamp refused.");
  EXPECT_FALSE(log.cache().has_value());
}

TEST(TerrainChanges, StampsBeyondTheCratersLeaveTheCacheIncomplete) {
  const TerrainSource source = solid_source();
  TerrainChangeLog log;
  log.craters = {crater(20, 20)};
  // With one crater, the stamp at position 1 is applied and the one at 3 has to wait. The call
  // still succeeds, and the empty `girders` marks the cache as incomplete.
  log.girders = {GirderStamp{1, 1, at(5, 5)}, GirderStamp{1, 3, at(6, 6)}};
  RecordingStamper stamper;
  ASSERT_TRUE(terrain_with_changes(log, source, &stamper));
  ASSERT_TRUE(log.cache());
  EXPECT_EQ(log.cache()->girders, std::nullopt);
  EXPECT_EQ(stamper.calls.size(), 1u);

  // An incomplete cache is never resumed from nor taken as current.
  const std::uint8_t* cached = cached_plane(log);
  ASSERT_TRUE(terrain_with_changes(log, source, &stamper));
  EXPECT_EQ(stamper.calls.size(), 2u);
  EXPECT_NE(cached_plane(log), cached);

  // Once the craters reach the second stamp's position it is applied.
  log.craters.push_back(crater(40, 20));
  log.craters.push_back(crater(60, 20));
  const auto view = terrain_with_changes(log, source, &stamper);
  ASSERT_TRUE(view);
  EXPECT_EQ(log.cache()->girders, std::optional<std::size_t>(2));
  EXPECT_FALSE(solid(source, view->plane(), 6, 6));

  // A stamp below an earlier one's position stops the stamps from it on.
  TerrainChangeLog out_of_order;
  out_of_order.craters = {crater(20, 20), crater(40, 20)};
  // Position 2 is reached after both craters. The 1 that follows is already passed, so that stamp
  // isn't applied and (6, 6) stays solid, again without an error.
  out_of_order.girders = {GirderStamp{1, 2, at(5, 5)}, GirderStamp{1, 1, at(6, 6)}};
  RecordingStamper second;
  const auto stopped = terrain_with_changes(out_of_order, source, &second);
  ASSERT_TRUE(stopped);
  EXPECT_EQ(second.calls.size(), 1u);
  EXPECT_TRUE(solid(source, stopped->plane(), 6, 6));
  EXPECT_EQ(out_of_order.cache()->girders, std::nullopt);
}

TEST(TerrainChanges, CratersGoThroughTheStagedClusterTerrain) {
  const TerrainSource source = source_with_cluster();
  TerrainChangeLog log;
  log.craters = {crater(60, 30, 100)};
  const auto copy = current_terrain_copy(log, source, nullptr);
  ASSERT_TRUE(copy) << copy.error().message();
  ASSERT_NE(copy->staged, nullptr);
  EXPECT_FALSE(solid(source, copy->plane, 60, 30));
  // A power of 100 blows a backdrop hole: the material plane is cleared and the colour is 0.
  EXPECT_FALSE(solid(*copy->staged, copy->staged->plane(), 60, 30));
  EXPECT_EQ(copy->staged->second_plane[std::size_t{30} * kWidth + 60], 0);
  EXPECT_EQ(copy->staged->resources, source.staged->resources);
  // The copy has planes of its own, so changing it can't reach the cache, while the constant
  // resources are shared by pointer.
  EXPECT_NE(copy->staged->plane().data(), log.cache()->terrain.staged->plane().data());

  // The source and its own staged copy are untouched.
  EXPECT_TRUE(solid(source, source.plane(), 60, 30));
  EXPECT_TRUE(solid(*source.staged, source.staged->plane(), 60, 30));
  EXPECT_EQ(source.staged->second_plane[std::size_t{30} * kWidth + 60], 3);
}

TEST(TerrainChanges, CopyOfTheLogCarriesItsOwnCache) {
  const TerrainSource source = solid_source();
  TerrainChangeLog log;
  log.craters = {crater(20, 20)};
  ASSERT_TRUE(terrain_with_changes(log, source, nullptr));
  // Copying the log copies the cached bytes too, and the copy's cache is just as current: the next
  // call keeps its address. Moving the log hands the buffer over, so the address stays the same.
  TerrainChangeLog copy = log;
  ASSERT_TRUE(copy.cache());
  EXPECT_NE(cached_plane(copy), cached_plane(log));
  EXPECT_EQ(copy.cache()->terrain.plane, log.cache()->terrain.plane);
  const std::uint8_t* own = cached_plane(copy);
  ASSERT_TRUE(terrain_with_changes(copy, source, nullptr));
  EXPECT_EQ(cached_plane(copy), own);

  TerrainChangeLog moved = std::move(copy);
  EXPECT_EQ(cached_plane(moved), own);
}

TEST(TerrainChangesDeathTest, RebuildWhileAViewIsHeldEndsTheProgram) {
  const TerrainSource source = solid_source();
  TerrainChangeLog log;
  log.craters = {crater(20, 20)};
  // `view` still borrows the cache when the second crater has to be applied. Changing the plane
  // then would alter the bytes that its holder is reading, so the program ends instead.
  EXPECT_DEATH(
      {
        auto view = terrain_with_changes(log, source, nullptr);
        log.craters.push_back(crater(40, 20));
        (void)terrain_with_changes(log, source, nullptr);
      },
      "changed terrain cache is not borrowed while it changes");
}

TEST(TerrainChanges, SharedViewsMayBeHeldTogether) {
  const TerrainSource source = solid_source();
  TerrainChangeLog log;
  log.craters = {crater(20, 20)};
  auto first = terrain_with_changes(log, source, nullptr);
  // Nothing was added to the log, so this call leaves the cache as it is and can lend it a second
  // time.
  auto second = terrain_with_changes(log, source, nullptr);
  ASSERT_TRUE(first && second);
  EXPECT_EQ(log.cache_borrows(), 2u);
  EXPECT_EQ(first->plane().data(), second->plane().data());
}

}  // namespace
}  // namespace zk::engine::terrain_changes_test
