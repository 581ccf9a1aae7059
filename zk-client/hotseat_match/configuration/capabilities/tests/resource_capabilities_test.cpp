/*
 * Exercises two loaders, `ensure_common_bubbles` and `prepare_world_object_resources`, against
 * match data built from a fixture. A test usually loads `MatchResources` from a `MatchFolder`,
 * changes either the archives or the loaded state, calls one loader, and then inspects both the
 * returned result and what the resources now hold. Refusals are checked twice over: by their exact
 * text or its fixed start, and in many tests by the absence of partly registered resources.
 * Repeated calls run over an empty folder, which shows that resources already held need no file.
 */
#include "zk/capabilities/resource_capabilities.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "capability_fixture.h"
#include "zk/capabilities/mask_capabilities.h"
#include "zk/terrain/landscape_terrain.h"
#include "zk/terrain/terrain_archive_path.h"
#include "zk/testkit/spr_writer.h"

namespace zk::capabilities {
namespace {

using test::MatchFolder;

// Byte 0 the crate setting (word 23), byte 4 the mine count (word 4), byte 6 the initial hazards
// (word 31).
constexpr PackedWorldObjectOptions packed(std::uint8_t crates, std::uint8_t mines, std::uint8_t hazards) {
  // Each byte is widened before its shift, because a plain `std::uint8_t` would only be promoted
  // to `int`, too narrow for a shift by 32 or 48. `packed(2, 5, 1)` gives 0x0001000500000002.
  return PackedWorldObjectOptions{crates} | (PackedWorldObjectOptions{mines} << 32) |
         (PackedWorldObjectOptions{hazards} << 48);
}

// The path is worked out from the fixture's own landscape, so the expected messages follow the
// fixture and not a literal.
std::string fixture_water_path() {
  const std::vector<std::uint8_t> bytes = testkit::match_data_fixture().landscape;
  const auto landscape = terrain::load_lnd_terrain(bytes);
  EXPECT_TRUE(landscape.has_value());
  auto paths = terrain::level_and_water_archive_paths(*landscape);
  EXPECT_TRUE(paths.has_value());
  return paths->water;
}

// Preparation reads over a folder without files: any read fails.
struct NoFiles {
  // Declared before `reads`, so it is destroyed after it: the folder exists for as long as
  // anything can read from it.
  testkit::GameFolder folder;
  std::unique_ptr<preparation_reads::PreparationReads> reads;
  NoFiles() {
    auto store = assets::build_asset_index(folder.root(), assets::standard_asset_source_limits());
    // `ASSERT_TRUE` contains a `return` and cannot be used in a constructor, hence the
    // `EXPECT_TRUE`.
    EXPECT_TRUE(store.has_value());
    reads = std::make_unique<preparation_reads::PreparationReads>(std::make_shared<test::CountingReader>(
        std::make_shared<const assets::AssetStore>(std::move(*store))));
  }
};

// A well-formed sprite without frames.
std::vector<std::uint8_t> frameless_sprite() {
  // The sprite has to be well-formed: a broken one would be refused with a reading error before
  // the frame count mattered.
  testkit::SprSpec frameless = testkit::spr_spec_for_profile(formats::SprProfile::Packed80);
  frameless.name = "empty";
  return testkit::write_spr(frameless);
}

// True as soon as one bubble is held, so a false result after a refusal rules out a partial
// registration as well.
bool holds_any_bubble(const resources::MatchResources& match) {
  for (const std::uint32_t id : kBubbleSprites)
    if (resources::holds_match_sprite(match, id)) return true;
  return false;
}

TEST(CommonBubbles, TheFourBubblesAreLoadedOnceWithTheirProfiles) {
  MatchFolder match;
  resources::MatchResources loaded = match.load();
  // The plain load must not bring bubbles itself, or the checks below would prove nothing about
  // `ensure_common_bubbles`.
  ASSERT_FALSE(holds_any_bubble(loaded));
  ASSERT_TRUE(
      ensure_common_bubbles(loaded, *match.reads, testkit::kMatchLandscape, std::nullopt).has_value());
  for (std::size_t i = 0; i < 4; ++i) {
    const resources::MatchSpriteEntry* entry = resources::find_match_sprite(loaded, kBubbleSprites[i]);
    // Fatal on purpose, since `entry` is dereferenced next.
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->bytes, testkit::fixture_sprite(kBubbleSprites[i]));
    EXPECT_EQ(loaded.bubble_profiles[i], 0);  // the fixture sprites read under profile 0
    EXPECT_EQ(resources::match_sprite_profile(loaded, kBubbleSprites[i]), formats::SprProfile::Packed80);
  }
  // Resources that hold all four read no file.
  const int reads = match.disk->reads;
  const std::size_t sprites = loaded.sprites.size();
  testkit::GameFolder empty;
  auto store = assets::build_asset_index(empty.root(), assets::standard_asset_source_limits());
  ASSERT_TRUE(store.has_value());
  preparation_reads::PreparationReads nothing(
      std::make_shared<test::CountingReader>(std::make_shared<const assets::AssetStore>(std::move(*store))));
  // Success is the evidence here: the folder behind `nothing` is empty, so a read of any sprite,
  // landscape or water archive would have ended in a refusal.
  ASSERT_TRUE(ensure_common_bubbles(loaded, nothing, testkit::kMatchLandscape, std::nullopt).has_value());
  EXPECT_EQ(match.disk->reads, reads);
  EXPECT_EQ(loaded.sprites.size(), sprites);
}

TEST(CommonBubbles, TheCallersLandscapeBytesOrTheRecordedSelectionNameTheWaterArchive) {
  // The landscape from the caller's bytes: a folder without the landscape file still finds the bubbles.
  testkit::MatchDataFixture data = testkit::match_data_fixture();
  {
    MatchFolder match(test::complete_match_data());
    resources::MatchResources loaded = match.load();
    // The file goes only after `load()` has run, so the bubble call is the one step that has to
    // manage without it.
    match.folder.remove(testkit::kMatchLandscape);
    match.open();
    ASSERT_TRUE(
        ensure_common_bubbles(loaded, *match.reads, testkit::kMatchLandscape, base::Bytes(data.landscape))
            .has_value());
    EXPECT_TRUE(resources::holds_match_sprite(loaded, 669));
  }
  // Resources loaded with theme objects use their recorded selection, and return its failure text.
  MatchFolder match;
  resources::MatchResources loaded = match.load(true);
  // The folder still has an intact landscape. Getting this very text back shows that the recorded
  // selection was consulted and not replaced by a fresh reading of the file.
  loaded.theme_selection = std::unexpected(base::TextError("The water folder is outside data/water."));
  const auto refused = ensure_common_bubbles(loaded, *match.reads, testkit::kMatchLandscape, std::nullopt);
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error().message(), "The water folder is outside data/water.");
}

TEST(CommonBubbles, EveryRefusalNamesItsBubbleAndKeepsNone) {
  const std::string water = fixture_water_path();
  struct Case {
    std::string entry;
    std::optional<std::vector<std::uint8_t>> bytes;  // absent: the entry is removed
    std::string message;                             // ends with "..." when only the start is fixed
  };
  // The cases stop at different stages: entry missing, entry unreadable, sprite without frames,
  // entry one byte over the size bound. The other three bubbles are intact each time, so a loader
  // that registered them one by one could leave some behind.
  const std::vector<Case> cases{
      {"bubble3.spr", std::nullopt, "Common bubbles water archive " + water + " is missing bubble3.spr."},
      {"bubble2.spr", std::vector<std::uint8_t>{1, 2, 3}, "Common bubbles bubble2.spr: ..."},
      {"bubble1.spr", frameless_sprite(), "Common bubbles bubble1.spr has no frames."},
      {"bubble4.spr", std::vector<std::uint8_t>(resources::kMaxMatchSpriteBytes + 1, 0),
       "Common bubbles bubble4.spr: invalid or unsupported SPR envelope: RecordTooLarge..."},
  };
  for (const Case& c : cases) {
    testkit::MatchDataFixture data = testkit::match_data_fixture();
    if (c.bytes) {
      data.water.set(c.entry, *c.bytes);
    } else {
      data.water.remove(c.entry);
    }
    // Built after the edit above, so the folder's water archive already has the damaged or missing
    // entry.
    MatchFolder match(data);
    resources::MatchResources loaded = match.load();
    const auto refused = ensure_common_bubbles(loaded, *match.reads, testkit::kMatchLandscape, std::nullopt);
    ASSERT_FALSE(refused.has_value()) << c.entry;
    // The three dots are cut off before the comparison: "Common bubbles bubble2.spr: ..." only
    // requires the message to start with "Common bubbles bubble2.spr: ".
    if (c.message.ends_with("...")) {
      EXPECT_TRUE(refused.error().message().starts_with(c.message.substr(0, c.message.size() - 3)))
          << refused.error().message();
    } else {
      EXPECT_EQ(refused.error().message(), c.message);
    }
    EXPECT_FALSE(holds_any_bubble(loaded)) << c.entry;
    // A successful load records 0 for the fixture sprites, so 255 in all four places shows that a
    // refusal leaves no profile behind either.
    EXPECT_EQ(loaded.bubble_profiles, (std::array<std::uint8_t, 4>{255, 255, 255, 255}));
  }
}

TEST(CommonBubbles, OversizedLandscapeBytesAreRefused) {
  MatchFolder match;
  resources::MatchResources loaded = match.load();
  // One byte past the bound. Bytes handed in by the caller are held to a limit too, although no
  // file is read for them.
  const std::vector<std::uint8_t> big(resources::kMaxMatchFileBytes + 1, 0);
  const auto refused =
      ensure_common_bubbles(loaded, *match.reads, testkit::kMatchLandscape, base::Bytes(big));
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error().message(), kBubbleLandscapeTooLarge);
}

TEST(CommonBubbles, TheBubblesCountTowardsTheMatchSpriteBound) {
  MatchFolder match;
  resources::MatchResources loaded = match.load();
  std::uint64_t total = 0;
  for (const auto& entry : loaded.sprites) total += entry.bytes.size();
  // Room for three bubbles but not for the fourth.
  const std::uint64_t bubbles = testkit::fixture_sprite(666).size() + testkit::fixture_sprite(667).size() +
                                testkit::fixture_sprite(668).size();
  // The filler makes the first three bubbles land exactly on the bound. With a bound of 1000, 300
  // bytes loaded and 60 bytes for three bubbles, it takes 640: 300 + 640 + 60 = 1000, and the
  // fourth bubble goes over. Id 9000 keeps it apart from the bubble ids.
  loaded.sprites.push_back(
      {std::vector<std::uint8_t>(resources::kMaxMatchSpritesTotal - total - bubbles, 0), 9000});
  const auto refused = ensure_common_bubbles(loaded, *match.reads, testkit::kMatchLandscape, std::nullopt);
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error().message(), resources::kMatchSpritesTooLarge);
  // The first three would have fitted, yet they must not stay when the fourth is refused.
  EXPECT_FALSE(holds_any_bubble(loaded));
}

TEST(CommonBubbles, AnEqualRegistrationStaysAndAnotherOneConflicts) {
  MatchFolder match;
  resources::MatchResources loaded = match.load();
  // The same bytes under the same id as the water archive's second bubble, which counts as already
  // registered.
  loaded.sprites.push_back({testkit::fixture_sprite(667), 667});
  const std::size_t count = loaded.sprites.size();
  ASSERT_TRUE(
      ensure_common_bubbles(loaded, *match.reads, testkit::kMatchLandscape, std::nullopt).has_value());
  // Three and not four: the bubble that was there is neither added again nor replaced.
  EXPECT_EQ(loaded.sprites.size(), count + 3);
  // The profile is recorded for the bubble that was already registered, too.
  EXPECT_EQ(loaded.bubble_profiles[1], 0);

  resources::MatchResources other = match.load();
  // Id 668 belongs to bubble3.spr, but the bytes are those of another sprite, so keeping either
  // one silently would be wrong.
  other.sprites.push_back({testkit::fixture_sprite(1), 668});
  const auto refused = ensure_common_bubbles(other, *match.reads, testkit::kMatchLandscape, std::nullopt);
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error().message(), "Common bubbles bubble3.spr conflicts with an existing registration.");
  // Bubble 666 has no conflict of its own and is still not kept.
  EXPECT_FALSE(resources::holds_match_sprite(other, 666));
}

TEST(WorldObjectResources, WithoutCratesAndMinesNothingIsLoadedEvenWithHazards) {
  MatchFolder match;
  resources::MatchResources loaded = match.load();
  const std::size_t sprites = loaded.sprites.size();
  // 0xFF00 fills byte 1, which holds none of the three settings, so the word is
  // 0x000100000000FF00. Neither stray bits nor hazards alone may start a load; a test for a
  // nonzero word would fail here.
  ASSERT_TRUE(
      prepare_world_object_resources(loaded, match.sources(), packed(0, 0, 1) | 0xFF00ull).has_value());
  EXPECT_EQ(loaded.sprites.size(), sprites);
  EXPECT_FALSE(loaded.world_holders || loaded.fire_masks || loaded.cluster_landscape);
}

TEST(WorldObjectResources, TheOptionsChooseTheAnimalAndFireResources) {
  struct Case {
    PackedWorldObjectOptions options;
    bool animals;
    bool fire;
  };
  // Mines alone need neither group, mines with hazards add fire, and crates bring both groups even
  // when mines and hazards are 0.
  for (const Case& c : {Case{packed(0, 3, 0), false, false}, Case{packed(0, 3, 1), false, true},
                        Case{packed(1, 0, 0), true, true}, Case{packed(2, 5, 1), true, true}}) {
    MatchFolder match;
    resources::MatchResources loaded = match.load();
    ASSERT_TRUE(prepare_world_object_resources(loaded, match.sources(), c.options).has_value());
    ASSERT_TRUE(loaded.world_holders.has_value());
    // These ids are expected in every row, including the one with crates and no mines.
    for (const std::uint32_t id :
         {446u, 449u, 447u, 450u, 448u, 451u, 452u, 455u, 532u, 533u, 513u, 229u, 469u, 470u, 543u, 544u})
      EXPECT_TRUE(resources::holds_match_sprite(loaded, id)) << id;
    EXPECT_TRUE(loaded.cluster_landscape.has_value());
    // Ids 235 and 534 stand for the animal group, and 597 together with `fire_masks` for the fire
    // group. They must be absent when the options do not ask for them, not merely present when
    // they do.
    EXPECT_EQ(resources::holds_match_sprite(loaded, 235), c.animals);
    EXPECT_EQ(resources::holds_match_sprite(loaded, 534), c.animals);
    EXPECT_EQ(resources::holds_match_sprite(loaded, 597), c.fire);
    EXPECT_EQ(loaded.fire_masks.has_value(), c.fire);
    // Everything is held now: a second call reads no file.
    NoFiles nothing;
    // Only the reader is exchanged in this copy; the other sources stay those of `match`. It holds
    // a pointer into `nothing`, which therefore has to live until the call is over.
    CapabilitySources sources = match.sources();
    sources.reads = nothing.reads.get();
    const std::size_t sprites = loaded.sprites.size();
    ASSERT_TRUE(prepare_world_object_resources(loaded, sources, c.options).has_value());
    EXPECT_EQ(loaded.sprites.size(), sprites);
  }
}

TEST(WorldObjectResources, TheFootprintsAreCutFromTheMasksImage) {
  MatchFolder match;
  resources::MatchResources loaded = match.load();
  ASSERT_TRUE(prepare_world_object_resources(loaded, match.sources(), packed(0, 1, 0)).has_value());
  const auto& [first, second] = *loaded.world_holders;
  // The x offsets are minus half the width, 24 / 2 = 12 and 20 / 2 = 10. The y offsets follow no
  // such rule: 15 is half of 31 rounded down, but the first footprint is 29 high and uses 19, so
  // they cannot be computed from the height.
  EXPECT_EQ(first.width(), 24);
  EXPECT_EQ(first.height(), 29);
  EXPECT_EQ(first.offset_x, -12);
  EXPECT_EQ(first.offset_y, -19);
  EXPECT_EQ(second.width(), 20);
  EXPECT_EQ(second.height(), 31);
  EXPECT_EQ(second.offset_x, -10);
  EXPECT_EQ(second.offset_y, -15);
  // Opposite corners: (19, 30) is the last pixel of a footprint of 20 × 31.
  EXPECT_TRUE(first.pixel(0, 0) && second.pixel(19, 30));
  // Compares addresses: the selection points into `loaded.world_holders` and is no copy, so it is
  // valid only while those holders are.
  EXPECT_EQ(*select_projectile_footprint(loaded, 6), &second);
}

// Serves one file of `size` zero bytes at every path (the store's own read limit would refuse it).
class OversizedReader final : public preparation_reads::AssetFileReader {
 public:
  explicit OversizedReader(std::size_t size) : bytes_(size, 0) {}
  std::expected<assets::AssetFile, assets::AssetError> read_file(std::string_view path) override {
    return assets::AssetFile{std::string(path), bytes_.size(), bytes_};
  }

 private:
  std::vector<std::uint8_t> bytes_;
};

TEST(WorldObjectResources, AnOversizedSpriteArchiveIsRefused) {
  MatchFolder match;
  resources::MatchResources loaded = match.load();
  preparation_reads::PreparationReads big(
      std::make_shared<OversizedReader>(resources::kMaxMatchFileBytes + 1));
  CapabilitySources sources = match.sources();
  sources.reads = &big;
  const auto refused = prepare_world_object_resources(loaded, sources, packed(0, 1, 0));
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error().message(), kWorldObjectResourcesTooLarge);
  // The refusal comes before any footprint is stored.
  EXPECT_FALSE(loaded.world_holders.has_value());
  // The bubbles' water archive has its own sentence.
  const std::vector<std::uint8_t> landscape = testkit::match_data_fixture().landscape;
  // The landscape is passed as bytes because `big` would serve an oversized file for the landscape
  // path as well; this way the call gets as far as the water archive.
  const auto water = ensure_common_bubbles(loaded, big, testkit::kMatchLandscape, base::Bytes(landscape));
  ASSERT_FALSE(water.has_value());
  EXPECT_EQ(water.error().message(), kBubbleWaterTooLarge);
}

TEST(WorldObjectResources, MissingResourcesAreNamed) {
  struct Case {
    std::string removed_sprite;
    std::string removed_water;
    std::string message;
  };
  // The first three cases take an entry out of the sprite archive, the last two out of the water
  // archive. The masks image has a sentence of its own, and the two water cases differ in their
  // opening words, which tell world objects from placed explosives.
  const std::vector<Case> cases{
      {"data\\img\\masks.img", "", "The world-object archive is missing Masks.IMG."},
      {"data\\spr\\oildrum3.spr", "", "The sprite archive is missing data\\spr\\oildrum3.spr."},
      {"data\\spr\\mineoff.spr", "", "The sprite archive is missing data\\spr\\mineoff.spr."},
      {"", "oildrum.spr", "World object water archive ..."},
      {"", "mineon.spr", "Placed explosive water archive ..."},
  };
  for (const Case& c : cases) {
    testkit::MatchDataFixture data = test::complete_match_data();
    resources::MatchResources loaded;
    {
      // The masks image is read by the resource load too: load first, then take the file away.
      MatchFolder full;
      loaded = full.load();
    }
    if (!c.removed_sprite.empty()) data.sprites.remove(c.removed_sprite);
    if (!c.removed_water.empty()) data.water.remove(c.removed_water);
    MatchFolder match(data);
    // Mines alone are enough to need every entry removed above.
    const auto refused = prepare_world_object_resources(loaded, match.sources(), packed(0, 1, 0));
    ASSERT_FALSE(refused.has_value()) << c.message;
    if (c.message.ends_with("...")) {
      EXPECT_TRUE(refused.error().message().starts_with(c.message.substr(0, c.message.size() - 3)))
          << refused.error().message();
    } else {
      EXPECT_EQ(refused.error().message(), c.message);
    }
  }
}

}  // namespace
}  // namespace zk::capabilities
