/*
 * Builds a game folder from fixture data, often with one piece dropped or damaged, loads a whole
 * match and checks either its parts or the text of the error. MatchFolder supplies the folder, the
 * reader and the parts object, and match.open() has to follow a later change to the folder before
 * the next load. Failures come in two kinds: landscape, masks, sprites, walking scene and captions
 * fail the load itself, while trouble in the level or water archive leaves a loaded match whose
 * scene holds the error.
 */
#include "zk/resources/match_resources.h"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <string>
#include <vector>

#include "resource_fixture.h"
#include "zk/base/sha256.h"
#include "zk/formats/spr.h"
#include "zk/testkit/lnd_writer.h"
#include "zk/testkit/spr_writer.h"

namespace zk::resources {
namespace {

using test::MatchFolder;
using test::part_name;

// Copies one id per entry, so the order of the entries and any repeated id are kept.
std::vector<std::uint32_t> ids_of(const std::vector<MatchSpriteEntry>& entries) {
  std::vector<std::uint32_t> ids;
  for (const MatchSpriteEntry& e : entries) ids.push_back(e.resource);
  return ids;
}

bool has_id(const std::vector<MatchSpriteEntry>& entries, std::uint32_t id) {
  const auto ids = ids_of(entries);
  return std::find(ids.begin(), ids.end(), id) != ids.end();
}

std::string spr(std::string_view stem) {
  return fmt::format("data\\spr\\{}.spr", stem);
}

// The record itself can be parsed but holds no frames, so a load that meets it gets as far as the
// frame count check. That is a different refusal from the envelope error of a damaged sprite.
std::vector<std::uint8_t> zero_frame_sprite() {
  testkit::SprSpec spec = testkit::spr_spec_for_profile(formats::SprProfile::Packed80);
  spec.blob = {0};
  return testkit::write_spr(spec);
}

TEST(MatchResourcesLoad, FixtureLoadsEveryPart) {
  MatchFolder match;
  const auto loaded = match.load();
  ASSERT_TRUE(loaded.has_value()) << loaded.error().message();
  const MatchResources& r = *loaded;

  EXPECT_EQ(r.landscape.layout().width, 1920);
  EXPECT_EQ(r.landscape.layout().height, 696);
  // The fixture landscape's 18 records give 18 distinct keys.
  ASSERT_EQ(r.placement_keys.size(), 18u);
  // A key packs two numbers into one word, the first shifted up by 16 bits: 100 * 65536 + 300 =
  // 6553900.
  EXPECT_EQ(r.placement_keys[0], (100u << 16) + 300u);
  EXPECT_EQ(r.tumbet_footprint.width(), 9);
  EXPECT_EQ(r.tumbet_footprint.height(), 16);
  // The offsets are signed and come out negative here, -4 and -9.
  EXPECT_EQ(r.tumbet_footprint.offset_x, 13 - 17);
  EXPECT_EQ(r.tumbet_footprint.offset_y, 10 - 19);
  EXPECT_FALSE(r.tumbet_footprint.pixel(0, 0));
  EXPECT_TRUE(r.tumbet_footprint.pixel(1, 0));
  EXPECT_EQ(r.projectile_footprint.width(), 7);
  EXPECT_EQ(r.projectile_footprint.height(), 5);

  // All five tables: 16 + 11 + 16 required, 33 + 15 present optional sprites.
  EXPECT_EQ(r.sprites.size(), 16u + 11u + 16u + 33u + 15u);
  // Front and back pin the load order. It matters because the lookup takes the first entry of an
  // id, and a broken file is reported under the first id that reads it.
  EXPECT_EQ(r.sprites.front().resource, 24u);
  EXPECT_EQ(r.sprites.back().resource, 78u);
  EXPECT_TRUE(has_id(r.companions, 25));
  EXPECT_TRUE(has_id(r.companions, 49));

  EXPECT_EQ(r.source.movement_entry, "data\\spr\\wwalk.spr");
  EXPECT_EQ(r.source.decoder, 1u);
  const testkit::MatchDataFixture data = testkit::match_data_fixture();
  EXPECT_EQ(r.source.landscape_digest, base::sha256(data.landscape));
  EXPECT_EQ(r.source.sprites_digest, base::sha256(data.sprites.build()));
  // The parts object saw the same source record that the result carries, and the movement sprite
  // it was given is the wwalk file byte for byte.
  EXPECT_EQ(match.parts.scene_source, r.source);
  EXPECT_EQ(match.parts.movement_sprite, *data.sprites.find(spr("wwalk")));

  ASSERT_TRUE(r.theme_selection.has_value());
  EXPECT_EQ(r.theme_selection->level.path, "data/level/Fixture/Level.dir");
  EXPECT_EQ(r.theme_selection->water.path, "data/water/Blue/Water.dir");
  ASSERT_TRUE(r.theme_archive_state.has_value());
  EXPECT_EQ(**r.theme_archive_state, r.theme_selection->level);
  // scene points to either a value or an error, so there are two checks: the pointer must be set,
  // and then it must hold a value. A failed scene would pass the first and stop at the second.
  ASSERT_NE(r.scene, nullptr);
  EXPECT_TRUE(r.scene->has_value()) << r.scene->error().message();

  EXPECT_EQ(part_name(*r.team_fonts), "team fonts");
  EXPECT_EQ(part_name(*r.hud), "hud");
  EXPECT_EQ(part_name(r.walking_scene), "walking scene");
  EXPECT_EQ(part_name(r.captions), "captions");
  EXPECT_FALSE(r.cluster_terrain.has_value());
  EXPECT_FALSE(r.theme_objects_requested);
  EXPECT_FALSE(r.selector5_footprint || r.world_holders || r.cluster_landscape || r.drowning_animation);
  EXPECT_EQ(r.bubble_profiles, (std::array<std::uint8_t, 4>{255, 255, 255, 255}));
  // The sprite archive and the two theme archives were parsed once each.
  EXPECT_EQ(r.archive_cache.parses(), 3u);
}

TEST(MatchResourcesLoad, MovementMetadataHoldsTheSeventeenRecordsInOrder) {
  MatchFolder match;
  const auto loaded = match.load();
  ASSERT_TRUE(loaded.has_value()) << loaded.error().message();
  const sim::MovementMetadataTable& table = loaded->movement_metadata;
  // The order is part of the check, since records are compared by index. 46 reads the same file as
  // 28 and still has a record of its own.
  const std::vector<std::uint32_t> expected = {24, 27, 28,  29,  30,  31,  34, 37, 40,
                                               43, 23, 429, 432, 435, 438, 46, 18};
  ASSERT_EQ(table.count, expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(table.entries[i].sprite, expected[i]) << i;
    // Each record is the sprite's own animation (fixture sprite: 1 + id % 4 frames, rate 0x10000 + id).
    const auto animation = lookup_match_sprite(*loaded, expected[i], 0);
    ASSERT_TRUE(animation.has_value());
    // The casts bring the record's fields to the unsigned type of the lookup's answer, so both
    // sides compare as the same type.
    EXPECT_EQ(static_cast<std::uint32_t>(table.entries[i].rate), animation->rate);
    EXPECT_EQ(table.entries[i].loop, animation->loop);
    EXPECT_EQ(static_cast<std::uint32_t>(table.entries[i].divisor), animation->divisor);
  }
  // The table has room for more records than it counts, and the first slot past the count stays
  // zero.
  EXPECT_EQ(table.entries[17].sprite, 0u);
}

TEST(MatchResourcesLoad, ThemeObjectsAreLoadedOnlyWhenAskedFor) {
  MatchFolder match;
  // The argument asks for the theme objects. A load without it leaves cluster_terrain empty, as
  // the fixture test above checks.
  const auto loaded = match.load(true);
  ASSERT_TRUE(loaded.has_value()) << loaded.error().message();
  ASSERT_TRUE(loaded->cluster_terrain.has_value());
  EXPECT_EQ(part_name(**loaded->cluster_terrain), "theme objects");
  EXPECT_TRUE(loaded->theme_objects_requested);
}

TEST(MatchResourcesLoad, KeptPartsDoNotStopTheLoadButWalkingSceneAndCaptionsDo) {
  for (const std::string part : {"team fonts", "hud", "scene palette", "theme objects"}) {
    MatchFolder match;
    match.parts.fail_part = part;
    // Theme objects are asked for here because a plain load does not fetch them, and their failure
    // would then go untested.
    const auto loaded = match.load(true);
    ASSERT_TRUE(loaded.has_value()) << part;
  }
  for (const std::string part : {"walking scene", "captions"}) {
    MatchFolder match;
    match.parts.fail_part = part;
    const auto loaded = match.load();
    ASSERT_FALSE(loaded.has_value()) << part;
    // The part's error becomes the load's error with its text unchanged, for example "captions
    // failed."
    EXPECT_EQ(loaded.error().message(), part + " failed.");
  }
}

TEST(MatchResourcesLoad, CompanionRules) {
  MatchFolder match;
  const auto loaded = match.load();
  ASSERT_TRUE(loaded.has_value()) << loaded.error().message();
  // wdieu is a built-in sprite, so it is not loaded again as a companion of wdie; wdied is.
  EXPECT_TRUE(has_id(loaded->sprites, 15));
  EXPECT_FALSE(has_id(loaded->companions, 15));
  EXPECT_TRUE(has_id(loaded->companions, 16));
  // A companion is never found by the lookup: 38 (wwalku) reads as 0x26.
  EXPECT_TRUE(has_id(loaded->companions, 38));
  // The two lists are kept apart on purpose of the lookup: a sprite held only as a companion gives
  // the same error as one that was not loaded.
  const auto lookup = lookup_match_sprite(*loaded, 38, 0);
  ASSERT_FALSE(lookup.has_value());
  EXPECT_EQ(lookup.error().message(), "Match sprite 0x26 is unavailable.");
}

TEST(MatchResourcesLoad, MissingCompanionFilesAreSkipped) {
  testkit::MatchDataFixture data = testkit::match_data_fixture();
  // The base sprite wwalk stays, so its two variants are looked for and not found, which is no
  // error.
  data.sprites.remove(spr("wwalku")).remove(spr("wwalkd"));
  MatchFolder match(data);
  const auto loaded = match.load();
  ASSERT_TRUE(loaded.has_value()) << loaded.error().message();
  EXPECT_FALSE(has_id(loaded->companions, 38));
  EXPECT_FALSE(has_id(loaded->companions, 39));
}

TEST(MatchResourcesLoad, OptionalTablesTakeOnlyPresentSprites) {
  testkit::MatchDataFixture data = testkit::match_data_fixture();
  // Ids 3 and 48 go with these two files. 4 has to stay, which shows that a gap drops one sprite
  // and not the rest.
  data.sprites.remove(spr("clouds")).remove(spr("wblink1"));
  MatchFolder match(data);
  const auto loaded = match.load();
  ASSERT_TRUE(loaded.has_value()) << loaded.error().message();
  EXPECT_FALSE(has_id(loaded->sprites, 3));
  EXPECT_FALSE(has_id(loaded->sprites, 48));
  EXPECT_TRUE(has_id(loaded->sprites, 4));
}

TEST(MatchResourcesLoad, MissingRollSpriteIsRefusedByName) {
  testkit::MatchDataFixture data = testkit::match_data_fixture();
  data.sprites.remove(spr("wroll"));
  MatchFolder match(data);
  const auto loaded = match.load();
  ASSERT_FALSE(loaded.has_value());
  EXPECT_EQ(loaded.error().message(), "The sprite archive is missing data\\spr\\wroll.spr.");
}

// Every required sprite file: without it the load names it.
TEST(MatchResourcesLoad, EachMissingRequiredSpriteIsNamed) {
  const testkit::MatchDataFixture fixture = testkit::match_data_fixture();
  for (const BuiltInTable table : {BuiltInTable::Movement, BuiltInTable::Actions, BuiltInTable::Markers}) {
    for (const SpriteRequest& sprite : built_in_sprites(table)) {
      // A fresh copy for each sprite keeps exactly one file missing, so the sentence can name no
      // other.
      testkit::MatchDataFixture data = fixture;
      data.sprites.remove(sprite.path);
      MatchFolder match(data);
      const auto loaded = match.load();
      ASSERT_FALSE(loaded.has_value()) << sprite.path;
      EXPECT_EQ(loaded.error().message(), fmt::format("The sprite archive is missing {}.", sprite.path));
    }
  }
}

// Every resource file of the match data and every entry a match reads: removing it gives its
// sentence, or, for the scene, a loaded match whose scene keeps the sentence.
TEST(MatchResourcesLoad, EachMissingFileGivesItsSentence) {
  // One file or entry to take away. remove is given both the fixture and the folder, because an
  // archive entry is dropped from the fixture before the archives are written, while a whole file
  // is dropped from the folder afterwards.
  struct Case {
    std::string what;
    void (*remove)(testkit::MatchDataFixture&, testkit::GameFolder&);
    bool scene;  // the load succeeds and the scene keeps the text
    std::string message;
  };
  const std::vector<Case> cases = {
      {"sprite archive",
       [](testkit::MatchDataFixture&, testkit::GameFolder& f) { f.remove(testkit::kMatchSpriteArchive); },
       false, "Missing asset \"Data/Gfx/Gfx.dir\"; check the selected data folder"},
      {"landscape",
       [](testkit::MatchDataFixture&, testkit::GameFolder& f) { f.remove(testkit::kMatchLandscape); }, false,
       "Missing asset \"Data/Land/Fixture.lnd\"; check the selected data folder"},
      {"masks",
       [](testkit::MatchDataFixture& d, testkit::GameFolder&) { d.sprites.remove("data\\img\\masks.img"); },
       false, "The sprite archive is missing Masks.IMG."},
      {"level archive",
       [](testkit::MatchDataFixture&, testkit::GameFolder& f) { f.remove(testkit::kMatchLevelArchive); },
       true, "Missing asset \"data/level/Fixture/Level.dir\"; check the selected data folder"},
      {"water archive",
       [](testkit::MatchDataFixture&, testkit::GameFolder& f) { f.remove(testkit::kMatchWaterArchive); },
       true, "Missing asset \"data/water/Blue/Water.dir\"; check the selected data folder"},
      {"gradient", [](testkit::MatchDataFixture& d, testkit::GameFolder&) { d.level.remove("gradient.img"); },
       true, "data/level/Fixture/Level.dir is missing gradient.img."},
      {"backdrop", [](testkit::MatchDataFixture& d, testkit::GameFolder&) { d.level.remove("back.spr"); },
       true, "data/level/Fixture/Level.dir is missing back.spr."},
      {"debris", [](testkit::MatchDataFixture& d, testkit::GameFolder&) { d.level.remove("debris.spr"); },
       true, "data/level/Fixture/Level.dir is missing debris.spr."},
      {"water layer",
       [](testkit::MatchDataFixture& d, testkit::GameFolder&) { d.water.remove("layer\\layer.spr"); }, true,
       "data/water/Blue/Water.dir is missing layer\\layer.spr."},
      {"fill", [](testkit::MatchDataFixture& d, testkit::GameFolder&) { d.water.remove("fill.img"); }, true,
       "data/water/Blue/Water.dir is missing fill.img."},
  };
  for (const Case& c : cases) {
    testkit::MatchDataFixture data = testkit::match_data_fixture();
    MatchFolder match(data);
    // This first call is for the cases that change the fixture, which must happen before its
    // archives are written. For a case that drops a whole file it has no lasting effect, since
    // add_match_data puts that file back.
    c.remove(data, match.folder);
    match.folder.add_match_data(data);
    // Files the case removed from the folder stay removed.
    c.remove(data, match.folder);
    // The reader is opened again so that the load sees the folder as it now stands.
    match.open();
    const auto loaded = match.load();
    if (c.scene) {
      ASSERT_TRUE(loaded.has_value()) << c.what << ": " << loaded.error().message();
      ASSERT_FALSE(loaded->scene->has_value()) << c.what;
      EXPECT_EQ(loaded->scene->error().message(), c.message) << c.what;
    } else {
      ASSERT_FALSE(loaded.has_value()) << c.what;
      EXPECT_EQ(loaded.error().message(), c.message) << c.what;
    }
  }
}

// A corrupted file or entry never crashes the load, and its error names it.
TEST(MatchResourcesLoad, EachCorruptedFileIsNamed) {
  // Halves the bytes and flips bits in the first one left, so both the length and the start of the
  // record are wrong. The three bytes 'D', 'I', 'R' would become the single byte 0x44 ^ 0x5A =
  // 0x1E. A one-byte input is halved to nothing, hence the check for empty.
  const auto garbage = [](std::vector<std::uint8_t> bytes) {
    bytes.resize(bytes.size() / 2);
    if (!bytes.empty()) bytes[0] ^= 0x5A;
    return bytes;
  };
  // named is only the start of the expected message, because the decoder's own detail follows it.
  // A null corrupt means that what is itself the path of the sprite to damage.
  struct Case {
    std::string what;
    void (*corrupt)(testkit::MatchDataFixture&, std::vector<std::uint8_t> (*)(std::vector<std::uint8_t>));
    bool scene;
    std::string named;
  };
  using Garbage = std::vector<std::uint8_t> (*)(std::vector<std::uint8_t>);
  // A lambda without captures converts to a plain function pointer, which is the type that the
  // cases take as their second argument.
  const Garbage cut = garbage;
  std::vector<Case> cases = {
      {"landscape", [](testkit::MatchDataFixture& d, Garbage g) { d.landscape = g(d.landscape); }, false,
       "Data/Land/Fixture.lnd: Could not read terrain: invalid or unsupported LND container: "},
      {"masks",
       [](testkit::MatchDataFixture& d, Garbage g) {
         d.sprites.set("data\\img\\masks.img", g(*d.sprites.find("data\\img\\masks.img")));
       },
       false, "data\\img\\masks.img: invalid or unsupported IMG record: "},
      {"gradient",
       [](testkit::MatchDataFixture& d, Garbage g) {
         d.level.set("gradient.img", g(*d.level.find("gradient.img")));
       },
       true, "gradient.img: invalid or unsupported IMG record: "},
      {"fill",
       [](testkit::MatchDataFixture& d, Garbage g) { d.water.set("fill.img", g(*d.water.find("fill.img"))); },
       true, "fill.img: invalid or unsupported IMG record: "},
      {"backdrop",
       [](testkit::MatchDataFixture& d, Garbage g) { d.level.set("back.spr", g(*d.level.find("back.spr"))); },
       true, "back.spr: invalid or unsupported plain theme SPR: "},
      {"water layer",
       [](testkit::MatchDataFixture& d, Garbage g) {
         d.water.set("layer\\layer.spr", g(*d.water.find("layer\\layer.spr")));
       },
       true, "layer\\layer.spr: invalid or unsupported plain theme SPR: "},
      {"debris",
       [](testkit::MatchDataFixture& d, Garbage g) {
         d.level.set("debris.spr", g(*d.level.find("debris.spr")));
       },
       true, "debris.spr: invalid or unsupported ordinary theme SPR: "},
      {"bubble",
       [](testkit::MatchDataFixture& d, Garbage g) {
         d.water.set("bubble2.spr", g(*d.water.find("bubble2.spr")));
       },
       true, "bubble2.spr: invalid or unsupported ordinary theme SPR: "},
      {"companion",
       [](testkit::MatchDataFixture& d, Garbage g) {
         d.sprites.set("data\\spr\\wjumpu.spr", g(*d.sprites.find("data\\spr\\wjumpu.spr")));
       },
       false, "Match sprite 0x19 (data\\spr\\wjumpu.spr): invalid or unsupported SPR envelope: "},
  };
  // Team colours and idle animations are in the list as well: such a sprite may be absent, but one
  // that is present and broken is refused like a required one.
  for (const BuiltInTable table : {BuiltInTable::Movement, BuiltInTable::Actions, BuiltInTable::Markers,
                                   BuiltInTable::TeamColours, BuiltInTable::IdleAnimations}) {
    for (const SpriteRequest& sprite : built_in_sprites(table)) {
      // wflydn serves two ids: the first one taken names it.
      const std::uint32_t id = sprite.id == 46 ? 28 : sprite.id;
      cases.push_back(
          {std::string(sprite.path), nullptr, false,
           fmt::format("Match sprite {:#x} ({}): invalid or unsupported SPR envelope: ", id, sprite.path)});
    }
  }
  for (const Case& c : cases) {
    testkit::MatchDataFixture data = testkit::match_data_fixture();
    // The hand-written cases damage their own piece of the fixture. The ones added from the tables
    // have no function and are cut here by path.
    if (c.corrupt != nullptr) {
      c.corrupt(data, cut);
    } else {
      data.sprites.set(c.what, cut(*data.sprites.find(c.what)));
    }
    MatchFolder match(data);
    const auto loaded = match.load();
    if (c.scene) {
      ASSERT_TRUE(loaded.has_value()) << c.what << ": " << loaded.error().message();
      ASSERT_FALSE(loaded->scene->has_value()) << c.what;
      EXPECT_TRUE(loaded->scene->error().message().starts_with(c.named)) << loaded->scene->error().message();
    } else {
      ASSERT_FALSE(loaded.has_value()) << c.what;
      EXPECT_TRUE(loaded.error().message().starts_with(c.named)) << loaded.error().message();
    }
  }
  // The archive files themselves.
  for (const std::string_view path :
       {testkit::kMatchSpriteArchive, testkit::kMatchLevelArchive, testkit::kMatchWaterArchive}) {
    // A fresh folder for each archive leaves the other two whole, so the error can come only from
    // the one that was cut.
    MatchFolder match;
    match.folder.truncate(path, 100);
    match.open();
    const auto loaded = match.load();
    const std::string message =
        path == testkit::kMatchSpriteArchive ? loaded.error().message() : loaded->scene->error().message();
    EXPECT_TRUE(message.find("invalid or unsupported DIR archive: ") != std::string::npos) << message;
    // Both sides are lowered so that a difference in letter case between the message and the
    // constant does not matter.
    EXPECT_TRUE(assets::asset_key_lower_case(message).starts_with(assets::asset_key_lower_case(path)))
        << message;
  }
}

TEST(MatchResourcesLoad, ZeroFrameBlobIsRefusedByName) {
  testkit::MatchDataFixture data = testkit::match_data_fixture();
  // The record can be parsed, so the refusal names the path and the frame count and has no sprite
  // id in front, unlike the envelope errors above.
  data.sprites.set(spr("blob"), zero_frame_sprite());
  MatchFolder match(data);
  const auto loaded = match.load();
  ASSERT_FALSE(loaded.has_value());
  EXPECT_EQ(loaded.error().message(), "data\\spr\\blob.spr has an unsupported frame count.");
}

TEST(MatchResourcesLoad, TerrainOfAnotherSizeIsRefusedWhenDecoded) {
  testkit::MatchDataFixture data = testkit::match_data_fixture();
  testkit::LndSpec spec = testkit::small_lnd_spec();
  // The bytes are a properly written LND that is only 1024 wide. The refusal carries the decoder's
  // prefix, so it comes from reading the container and not from a later check on a finished
  // landscape.
  spec.width = 1024;
  data.landscape = testkit::write_lnd(spec);
  MatchFolder match(data);
  const auto loaded = match.load();
  ASSERT_FALSE(loaded.has_value());
  EXPECT_TRUE(loaded.error().message().starts_with(
      "Data/Land/Fixture.lnd: Could not read terrain: invalid or unsupported LND container: "))
      << loaded.error().message();
}

TEST(MatchResourcesLoad, CallerLandscapeBytesAreBounded) {
  MatchFolder match;
  // One byte over the limit, all of them zero. The message speaks of the limit and not of terrain,
  // so the size is checked before the bytes are decoded.
  std::vector<std::uint8_t> large(kMaxMatchFileBytes + 1);
  const auto loaded =
      load_match_resources(*match.reader, MatchFolder::request(), base::Bytes(large), false, match.parts);
  ASSERT_FALSE(loaded.has_value());
  EXPECT_EQ(loaded.error().message(), "Match resources exceed the supported byte limit.");
  // The caller's bytes are used instead of the file.
  const testkit::MatchDataFixture data = testkit::match_data_fixture();
  // With the file gone and the folder opened again, the load can succeed only on the bytes passed
  // in.
  match.folder.remove(testkit::kMatchLandscape);
  match.open();
  const auto given = load_match_resources(*match.reader, MatchFolder::request(), base::Bytes(data.landscape),
                                          false, match.parts);
  ASSERT_TRUE(given.has_value()) << given.error().message();
}

}  // namespace
}  // namespace zk::resources
