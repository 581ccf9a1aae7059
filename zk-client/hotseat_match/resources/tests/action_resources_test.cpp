/*
 * Checks the loaders that fetch sprites during a match for animals, strikes, special weapons,
 * placed explosives and put-away animations, and the step that fills the cluster landscape. Test
 * data is written into a sprite archive and a water archive, Loaded turns it into match resources,
 * and a loader then runs on those resources through the same reader. Results are judged by the
 * sprite ids held afterwards and by the exact error sentences. Counters for disk reads, archive
 * parses and part calls show that a repeated call does no work twice, so they must be sampled
 * after the first load.
 */
#include "zk/resources/action_resources.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "resource_fixture.h"
#include "zk/formats/spr.h"
#include "zk/testkit/spr_writer.h"
#include "zk/weapons/configured_weapon.h"

namespace zk::resources {
namespace {

using test::MatchFolder;

bool holds(const MatchResources& r, std::uint32_t id) {
  return holds_match_sprite(r, id);
}

// A sprite the water archive holds under a profile-2 id: a packed profile-2 record.
std::vector<std::uint8_t> water_sprite(std::uint32_t id) {
  // The id goes into the frame and the header word, so sprites of different ids have different
  // contents. The animal test relies on this when it expects a rate of 534 for sprite 534.
  std::vector<testkit::SprFrameImage> frames{testkit::sample_spr_frame(4, 4, 3, id)};
  testkit::SprSpec spec =
      testkit::packed_spr_spec(formats::SprProfile::Packed32, 4, 4, formats::kSprFlagWrap, frames, 1);
  spec.header_word = id;
  return testkit::write_spr(spec);
}

// The animal sprites are split over two archives: one group goes into the sprite archive, the
// profile group into the water archive as packed records.
testkit::MatchDataFixture with_animals() {
  testkit::MatchDataFixture data = testkit::match_data_fixture();
  for (const SpriteRequest& s : animal_sprite_group())
    data.sprites.set(s.path, testkit::fixture_sprite(s.id));
  for (const SpriteRequest& s : animal_profile_group()) data.water.set(s.path, water_sprite(s.id));
  return data;
}

// The folder is kept beside the resources because the tests go on loading through its reader and
// comparing its disk counters after the first load.
struct Loaded {
  MatchFolder match;
  MatchResources resources;
  explicit Loaded(const testkit::MatchDataFixture& data, bool theme_objects = false) : match(data) {
    auto loaded = match.load(theme_objects);
    EXPECT_TRUE(loaded.has_value()) << loaded.error().message();
    resources = std::move(*loaded);
  }
};

TEST(ActionResources, AnimalSetFromBothArchives) {
  // The animal set must come out the same whether or not the match was loaded with theme objects.
  for (const bool theme_objects : {false, true}) {
    Loaded l(with_animals(), theme_objects);
    const auto done =
        load_animal_resources(l.resources, *l.match.reader, MatchFolder::request(), std::nullopt);
    ASSERT_TRUE(done.has_value()) << done.error().message();
    for (const SpriteRequest& s : animal_sprite_group()) EXPECT_TRUE(holds(l.resources, s.id)) << s.id;
    for (const SpriteRequest& s : animal_profile_group()) EXPECT_TRUE(holds(l.resources, s.id)) << s.id;
    // The water sprites were read under profile 2, found by detection.
    EXPECT_EQ(match_sprite_profile(l.resources, 534), formats::SprProfile::Packed32);
    EXPECT_EQ(lookup_match_sprite(l.resources, 534, 0)->rate, 534u);
    // A second call finds everything held and reads nothing.
    const int reads = l.match.disk->reads;
    // Reads and parses are counted separately, since an archive could be read again and still be
    // served from the parse cache.
    const auto parses = l.resources.archive_cache.parses();
    ASSERT_TRUE(load_animal_resources(l.resources, *l.match.reader, MatchFolder::request(), std::nullopt)
                    .has_value());
    EXPECT_EQ(l.match.disk->reads, reads);
    EXPECT_EQ(l.resources.archive_cache.parses(), parses);
  }
}

TEST(ActionResources, MissingWaterSpriteNamesTheArchive) {
  testkit::MatchDataFixture data = with_animals();
  data.water.remove("sally.spr");
  Loaded l(data);
  const auto done = load_animal_resources(l.resources, *l.match.reader, MatchFolder::request(), std::nullopt);
  ASSERT_FALSE(done.has_value());
  // The sentence has two layers: the animal loader names the water archive, and the inner part
  // names the absent entry.
  EXPECT_EQ(done.error().message(),
            "Animal water archive data/water/Blue/Water.dir: The sprite archive is missing sally.spr.");
  // The sprite archive group before it stays loaded.
  EXPECT_TRUE(holds(l.resources, 235));
  EXPECT_FALSE(holds(l.resources, 534));
}

// The store's read limit is the match file limit, so a water archive above it is refused by the read,
// with a sentence naming it, before anything is parsed or loaded.
TEST(ActionResources, WaterArchiveAboveTheLimitIsRefusedBeforeItIsParsed) {
  testkit::MatchDataFixture data = with_animals();
  // The padding entry alone is as large as the limit of 16777216 bytes, so together with the
  // archive's own structure and sprites the file must exceed it.
  data.water.set("pad.bin", std::vector<std::uint8_t>(kMaxMatchFileBytes, 0));
  Loaded l(data);
  // Sampled after the match load, so archives parsed during that load do not count against the
  // animal call.
  const auto parses = l.resources.archive_cache.parses();
  const auto done = load_animal_resources(l.resources, *l.match.reader, MatchFolder::request(), std::nullopt);
  ASSERT_FALSE(done.has_value());
  // Only the two ends of the sentence are compared, because the size between them depends on how
  // large the written archive turns out.
  EXPECT_TRUE(done.error().message().starts_with("Asset \"Data/Water/Blue/Water.dir\" has "))
      << done.error().message();
  EXPECT_TRUE(done.error().message().ends_with("exceeding the 16777216-byte read limit"))
      << done.error().message();
  EXPECT_EQ(l.resources.archive_cache.parses(), parses);
  EXPECT_FALSE(holds(l.resources, 534));
}

// Stands in for the real mask loader: it reports success without touching the resources, so a test
// sees only whether and how often it was asked.
class CountingFireMasks final : public FireMaskLoader {
 public:
  std::expected<void, base::TextError> load_fire_masks(MatchResources&) override {
    ++calls;
    return {};
  }
  int calls = 0;
};

// Sets just the fields these tests vary and leaves the rest of the group at its defaults. The fire
// flag is stored as a number, 1 or 0.
weapons::StrikeGroup strike(std::uint8_t physical, std::int32_t tag, std::int32_t footprint,
                            bool fire = false) {
  weapons::StrikeGroup group;
  group.physical = physical;
  group.payload.tag = tag;
  group.payload.footprint = footprint;
  group.payload.fire.present = fire ? 1 : 0;
  return group;
}

testkit::MatchDataFixture with_strikes() {
  testkit::MatchDataFixture data = testkit::match_data_fixture();
  for (const SpriteRequest& s : common_strike_sprites())
    data.sprites.set(s.path, testkit::fixture_sprite(s.id));
  // Covers physical values 0 to 7, so each strike built below (0, 2, 5 and 7) finds its sprites in
  // both archives unless a test removes one.
  for (std::uint8_t i = 0; i < 8; ++i) {
    for (const SpriteRequest& s : strike_sprite_group(i))
      data.sprites.set(s.path, testkit::fixture_sprite(s.id));
    for (const SpriteRequest& s : strike_profile_group(i)) data.water.set(s.path, water_sprite(s.id));
  }
  // These four ids have their paths looked up by id. The napalm test expects both ends of the
  // range, 597 and 600, to be held.
  for (std::uint32_t id = 597; id <= 600; ++id)
    data.sprites.set(*sprite_file_path(id), testkit::fixture_sprite(id));
  return data;
}

// Physical 7 with tag 3 and footprint 5 is the combination that must fill selector5_footprint. The
// expected size and offsets pin down the mask cut from the fixture data.
TEST(ActionResources, DonkeyCutsTheSelector5FootprintOnce) {
  Loaded l(with_strikes());
  CountingFireMasks fire;
  ASSERT_TRUE(load_strike_resources(l.resources, *l.match.reader, MatchFolder::request(), std::nullopt,
                                    strike(7, 3, 5), fire));
  ASSERT_TRUE(l.resources.selector5_footprint.has_value());
  EXPECT_EQ(l.resources.selector5_footprint->width(), 101);
  EXPECT_EQ(l.resources.selector5_footprint->height(), 18);
  EXPECT_EQ(l.resources.selector5_footprint->offset_x, -47);
  EXPECT_EQ(l.resources.selector5_footprint->offset_y, 6);
  EXPECT_TRUE(holds(l.resources, 473) && holds(l.resources, 547) && holds(l.resources, 300));
  // Later strikes keep the footprint and read nothing for it.
  l.resources.selector5_footprint->set_pixel(0, 0);
  // The copy is taken after a pixel was set by hand. A mask cut afresh by the second strike would
  // not carry that edit, so equality shows the held one was left alone.
  const auto kept = *l.resources.selector5_footprint;
  ASSERT_TRUE(load_strike_resources(l.resources, *l.match.reader, MatchFolder::request(), std::nullopt,
                                    strike(7, 3, 5), fire));
  EXPECT_EQ(*l.resources.selector5_footprint, kept);
  EXPECT_EQ(fire.calls, 0);
}

// The first strike has footprint 5 as well, but with physical 5 and tag 2, which shows that the
// footprint number alone does not cause the cut.
TEST(ActionResources, SheepStrikeNeverUsesSelector5AndNapalmLoadsFire) {
  Loaded l(with_strikes());
  CountingFireMasks fire;
  ASSERT_TRUE(load_strike_resources(l.resources, *l.match.reader, MatchFolder::request(), std::nullopt,
                                    strike(5, 2, 5), fire));
  EXPECT_FALSE(l.resources.selector5_footprint.has_value());
  EXPECT_TRUE(holds(l.resources, 574));
  ASSERT_TRUE(load_strike_resources(l.resources, *l.match.reader, MatchFolder::request(), std::nullopt,
                                    strike(2, 0, 3, true), fire));
  // Both strikes share one counter, so a value of 1 also shows that the first strike, without
  // fire, did not ask for masks.
  EXPECT_EQ(fire.calls, 1);
  EXPECT_TRUE(holds(l.resources, 597) && holds(l.resources, 600));
}

// Only the water entry is removed, so the strike must fail on the second archive although its
// sprites in the first are complete.
TEST(ActionResources, AirStrikeWithoutItsWaterSpriteNamesIt) {
  testkit::MatchDataFixture data = with_strikes();
  data.water.remove("airmisl.spr");
  Loaded l(data);
  CountingFireMasks fire;
  const auto done = load_strike_resources(l.resources, *l.match.reader, MatchFolder::request(), std::nullopt,
                                          strike(0, 0, 3), fire);
  ASSERT_FALSE(done.has_value());
  EXPECT_EQ(done.error().message(),
            "Strike water archive data/water/Blue/Water.dir: The sprite archive is missing airmisl.spr.");
}

// Both archives hold a bullet.spr, under different entry names and ids: 472 with a folder prefix
// and 546 without. Weapon 48 must bring in both.
TEST(ActionResources, SpecialWeaponsLoadAndLookUpTheirSprites) {
  testkit::MatchDataFixture data = testkit::match_data_fixture();
  data.sprites.set("data\\spr\\bullet.spr", testkit::fixture_sprite(472));
  data.water.set("bullet.spr", water_sprite(546));
  Loaded l(data);
  ASSERT_TRUE(
      load_special_weapon_resources(l.resources, *l.match.reader, MatchFolder::request(), std::nullopt, 48));
  EXPECT_TRUE(holds(l.resources, 472));
  EXPECT_TRUE(holds(l.resources, 546));
  // Nothing was added to the fixture for weapon 5, yet the call must succeed.
  EXPECT_TRUE(
      load_special_weapon_resources(l.resources, *l.match.reader, MatchFolder::request(), std::nullopt, 5));
}

// Loading profile 18 brings in 543 and 544 but not sprite 229, which the check also needs. The
// check therefore fails first and passes once 229 has been loaded separately.
TEST(ActionResources, PlacedExplosives) {
  testkit::MatchDataFixture data = testkit::match_data_fixture();
  data.water.set("mineon.spr", water_sprite(543)).set("mineoff.spr", water_sprite(544));
  data.sprites.set("data\\spr\\wminlnk.spr", testkit::fixture_sprite(229));
  Loaded l(data);
  ASSERT_TRUE(
      load_placed_explosive_profile(l.resources, *l.match.reader, MatchFolder::request(), std::nullopt, 18));
  EXPECT_TRUE(holds(l.resources, 543) && holds(l.resources, 544));

  EXPECT_EQ(check_placed_action_sprites(l.resources, 38).error().message(),
            "The placed action resource profile 38 is unsupported.");
  // Sprite 229 appears as 0xe5 (14 * 16 + 5) in both the outer and the inner sentence.
  EXPECT_EQ(check_placed_action_sprites(l.resources, 18).error().message(),
            "Placed weapon 18 action resource 0xe5: Match sprite 0xe5 is unavailable.");
  const SpriteRequest link[] = {{229, "data\\spr\\wminlnk.spr"}};
  ASSERT_TRUE(load_sprite_group(l.resources, *l.match.reader, testkit::kMatchSpriteArchive, link));
  EXPECT_TRUE(check_placed_action_sprites(l.resources, 18).has_value());
}

TEST(ActionResources, PutAwaySprites) {
  testkit::MatchDataFixture data = testkit::match_data_fixture();
  data.sprites.set("data\\spr\\wbsbswn.spr", testkit::fixture_sprite(157));
  data.sprites.set("data\\spr\\wuzi.spr", testkit::fixture_sprite(381));
  data.sprites.set("data\\spr\\wuzibak.spr", testkit::fixture_sprite(387));
  Loaded l(data);
  // No held sprite of the table beyond the built-in ones whose put-away sprites are held: no read.
  const int reads = l.match.disk->reads;
  // The archive path does not exist, so success is possible only if no read is attempted; the
  // counter confirms it.
  ASSERT_TRUE(load_put_away_sprites(l.resources, *l.match.reader, "Data/Nowhere.dir").has_value());
  EXPECT_EQ(l.match.disk->reads, reads);

  // These requests do not include 387, so if it is held afterwards the put-away loader must have
  // added it.
  const SpriteRequest held[] = {{157, "data\\spr\\wbsbswn.spr"}, {381, "data\\spr\\wuzi.spr"}};
  ASSERT_TRUE(load_sprite_group(l.resources, *l.match.reader, testkit::kMatchSpriteArchive, held));
  // An entry absent from the archive is tolerated here, whereas load_sprite_group would return an
  // error for it.
  ASSERT_TRUE(load_put_away_sprites(l.resources, *l.match.reader, testkit::kMatchSpriteArchive).has_value());
  // 160 (wbsbbk2) is absent from the archive and stays unloaded; 387 is loaded.
  EXPECT_FALSE(holds(l.resources, 160));
  EXPECT_TRUE(holds(l.resources, 387));
  EXPECT_EQ(put_away_table().size(), 41u);
  EXPECT_EQ(put_away_requests().size(), 35u);
}

// Taking out one sprite is enough to make the fidget check false, because it needs the complete
// set. The match itself must still load.
TEST(ActionResources, IdleFidgetsAndNuclearMessage) {
  testkit::MatchDataFixture data = testkit::match_data_fixture();
  data.sprites.remove("data\\spr\\wlazy.spr");
  Loaded l(data);
  EXPECT_FALSE(has_idle_fidget_sprites(l.resources));
  const auto lookup = lookup_match_sprite(l.resources, 100, 0);
  ASSERT_FALSE(lookup.has_value());
  // The same id appears twice in different bases: the outer sentence writes 100, the lookup writes
  // 0x64.
  EXPECT_EQ(nuclear_sprite_error(lookup.error().message()),
            "Nuclear selected action resource100: Match sprite 0x64 is unavailable.");
}

}  // namespace
}  // namespace zk::resources

namespace zk::resources {
namespace {

// The match is loaded with theme objects, so a cluster terrain is already waiting. The call turns
// it into the landscape and must leave cluster_terrain empty.
TEST(ClusterLandscape, UsesTheKeptClusterTerrainOnce) {
  Loaded l(testkit::match_data_fixture(), true);
  const auto done = ensure_cluster_landscape(l.resources, *l.match.reader, MatchFolder::request(),
                                             std::nullopt, l.match.parts);
  ASSERT_TRUE(done.has_value()) << done.error().message();
  ASSERT_TRUE(l.resources.cluster_landscape.has_value());
  EXPECT_EQ(test::part_name(l.resources.prepared_terrain_palette), "terrain palette of theme objects");
  EXPECT_FALSE(l.resources.cluster_terrain.has_value());
  // A filled landscape is kept: nothing is asked again.
  const auto calls = l.match.parts.calls.size();
  ASSERT_TRUE(ensure_cluster_landscape(l.resources, *l.match.reader, MatchFolder::request(), std::nullopt,
                                       l.match.parts));
  EXPECT_EQ(l.match.parts.calls.size(), calls);
}

// Loaded is not used here because it loads in its constructor, while the failing part has to be
// set before the load. The match load still succeeds, and the failure surfaces in the first
// landscape call.
TEST(ClusterLandscape, KeptFailureIsReportedOnceThenLoadedAnew) {
  MatchFolder match;
  match.parts.fail_part = "theme objects";
  auto loaded = match.load(true);
  ASSERT_TRUE(loaded.has_value());
  const auto first =
      ensure_cluster_landscape(*loaded, *match.reader, MatchFolder::request(), std::nullopt, match.parts);
  ASSERT_FALSE(first.has_value());
  EXPECT_EQ(first.error().message(), "theme objects failed.");
  // With the fault lifted, a second call on the same resources must succeed, so the earlier
  // failure may not stick.
  match.parts.fail_part.reset();
  ASSERT_TRUE(
      ensure_cluster_landscape(*loaded, *match.reader, MatchFolder::request(), std::nullopt, match.parts));
  EXPECT_TRUE(loaded->cluster_landscape.has_value());
}

TEST(ClusterLandscape, WithoutKeptTerrainTheLandscapeIsBounded) {
  Loaded l(testkit::match_data_fixture());
  // One byte over the limit, 16777217 bytes, is the smallest landscape that must be refused.
  std::vector<std::uint8_t> large(kMaxMatchFileBytes + 1);
  const auto refused = ensure_cluster_landscape(l.resources, *l.match.reader, MatchFolder::request(),
                                                base::Bytes(large), l.match.parts);
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error().message(), "Cluster landscape exceeds the supported resource byte limit.");
  // The refusal must not spoil the resources: the same object accepts a call without supplied
  // bytes and gets its landscape.
  ASSERT_TRUE(ensure_cluster_landscape(l.resources, *l.match.reader, MatchFolder::request(), std::nullopt,
                                       l.match.parts));
  EXPECT_TRUE(l.resources.cluster_landscape.has_value());
}

}  // namespace
}  // namespace zk::resources
