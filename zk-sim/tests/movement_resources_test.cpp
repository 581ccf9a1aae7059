// The movement metadata checks, the mobility resource profiles and the operation that makes a
// tool's sprites available, against a sprite table double that records what it was asked.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "zk/sim/movement_resources.h"
#include "zk/sim/sprite_ids.h"

namespace zk::sim {
namespace {

using base::TextError;

// A sprite table that knows every sprite (rate 0.5, loop 1, divisor 6 unless told otherwise),
// records which sprites it loaded and which it was asked to look up, and refuses on request.
class RecordingSprites : public MatchSpriteTable {
 public:
  // Holds each sprite once, in the order first loaded, so the tests can compare it with an exact
  // list. A repeated load leaves no trace here.
  std::vector<std::uint32_t> loaded;
  // Pairs of sprite and phase, one for each call in call order. Repeats and refused lookups are
  // kept, so the size counts calls.
  std::vector<std::pair<std::uint32_t, std::int32_t>> lookups;
  // Entries returned in place of the default one. An entry set here comes back unchanged, so its
  // own phase wins over the phase the caller passed.
  std::map<std::uint32_t, ProviderEntry> data;
  // When set, its text becomes the load error and nothing enters `loaded`, which lets a test tell
  // a failed load from a failed lookup.
  std::optional<std::string> load_failure;
  // The one sprite whose lookup is refused. It is tested before `data`, so an override for the
  // same sprite would not be reached.
  std::optional<std::uint32_t> missing;

  std::expected<void, TextError> load_profile_sprites(std::span<const std::uint32_t> sprites) override {
    if (load_failure) return std::unexpected(TextError(*load_failure));
    for (std::uint32_t s : sprites) {
      // The linear search keeps `loaded` free of duplicates; without it a profile applied twice
      // would list its sprites twice.
      if (std::ranges::find(loaded, s) == loaded.end()) loaded.push_back(s);
    }
    return {};
  }
  std::expected<ProviderEntry, TextError> lookup_match_sprite(std::uint32_t sprite,
                                                              std::int32_t phase) override {
    // Recorded before either outcome is decided, so a refused lookup still counts as asked.
    lookups.emplace_back(sprite, phase);
    // An empty optional never equals a number, so with `missing` unset no sprite is refused here,
    // not even sprite 0.
    if (missing == sprite)
      return std::unexpected(TextError("Match sprite " + std::to_string(sprite) + " is missing."));
    if (auto it = data.find(sprite); it != data.end()) return it->second;
    // The rate 32768 is half of 65536, which stands for 1.0. The caller's phase is handed back in
    // the entry.
    return ProviderEntry{phase, sprite, 32768, 1, 6};
  }
};

// Uses the count as the next free index, so the caller must pass no more than
// kMovementMetadataLimit sprites. Sprites are not checked for range or repeats, which lets a test
// build tables that the real check refuses.
MovementMetadataTable table_of(std::initializer_list<std::uint32_t> sprites) {
  MovementMetadataTable t;
  for (std::uint32_t s : sprites) t.entries[t.count++] = MovementResource{s, 65536, 0, 1};
  return t;
}

// A table holding 19 records: sprites 1 to 19.
MovementMetadataTable full_table() {
  // Sprite s lands in entry s - 1, so entry 18 holds sprite 19. Neither 120 nor 315 is among them,
  // so a profile that needs one of those has to find room for it.
  MovementMetadataTable t;
  for (std::uint32_t s = 1; s <= kMovementMetadataLimit; ++s)
    t.entries[t.count++] = MovementResource{s, 65536, 0, 1};
  return t;
}

// Folds both outcomes into one string, so a table of cases can state acceptance as "ok" beside the
// exact refusal texts.
std::string metadata_text(std::span<const MovementMetadataRecord> records) {
  const auto checked = check_movement_metadata(records);
  return checked ? std::string("ok") : checked.error().message();
}

TEST(SimMovementResources, ProfileTable) {
  const auto bungee = mobility_resource_profile(30);
  ASSERT_TRUE(bungee.has_value());
  EXPECT_EQ(std::vector<std::uint32_t>(bungee->sprites.begin(), bungee->sprites.end()),
            std::vector<std::uint32_t>{21});
  // With no metadata sprite there is nothing to look up or append, which is why this profile later
  // works even on a full table.
  EXPECT_FALSE(bungee->metadata_sprite.has_value());

  const auto parachute = mobility_resource_profile(31);
  ASSERT_TRUE(parachute.has_value());
  EXPECT_EQ(std::vector<std::uint32_t>(parachute->sprites.begin(), parachute->sprites.end()),
            (std::vector<std::uint32_t>{118, 119, 120}));
  // The metadata sprite is also one of the profile's loaded sprites, here the last in the list.
  EXPECT_EQ(parachute->metadata_sprite, 120u);

  const auto teleport = mobility_resource_profile(32);
  ASSERT_TRUE(teleport.has_value());
  EXPECT_EQ(std::vector<std::uint32_t>(teleport->sprites.begin(), teleport->sprites.end()),
            (std::vector<std::uint32_t>{309, 312, 318, 315}));
  // Again the last sprite listed, though not the highest number: 318 stands before it. The order
  // of the list therefore matters to this comparison.
  EXPECT_EQ(teleport->metadata_sprite, 315u);

  // The neighbours on both sides of 30 to 32, and both ends of the unsigned range, have no
  // profile.
  for (std::uint32_t other : {0u, 29u, 33u, 0xFFFFFFFFu})
    EXPECT_FALSE(mobility_resource_profile(other)) << other;
}

TEST(SimMovementResources, MetadataChecks) {
  struct Case {
    std::vector<MovementMetadataRecord> records;
    std::string text;
  };
  // Accepted sprites run from 1 to 1023, and the loop word must be 0 or 1, while a negative rate
  // such as -5 passes. Messages count records from zero and print the offending word in
  // hexadecimal: sprite 37 appears as 0x25 and 2000 as 0x7d0.
  const std::vector<Case> cases = {
      {{}, "ok"},
      {{{1, 0, 0, 1}, {1023, -5, 1, 3}}, "ok"},
      {{{37, 0, 0, 1}, {0, 0, 0, 1}}, "movement metadata record 1 has unsupported resource 0x0"},
      {{{37, 0, 0, 1}, {38, 0, 0, 1}, {1024, 0, 0, 1}},
       "movement metadata record 2 has unsupported resource 0x400"},
      {{{37, 0, 2, 1}}, "movement metadata record 0 has non-normalized loop word 0x2"},
      {{{37, 0, 0, 1}, {38, 0, 0xFFFFFFFF, 1}},
       "movement metadata record 1 has non-normalized loop word 0xffffffff"},
      {{{37, 0, 0, 1}, {38, 0, 0, 1}, {37, 0, 0, 1}},
       "movement metadata resource 0x25 repeats record 0 at 2"},
      // The records are checked in order: the loop word of record 0 is met before the sprite of record 1.
      {{{37, 0, 5, 1}, {0, 0, 0, 1}}, "movement metadata record 0 has non-normalized loop word 0x5"},
      // Within one record the sprite comes first, then the loop word, then the repeat.
      {{{37, 0, 0, 1}, {37, 0, 3, 1}}, "movement metadata record 1 has non-normalized loop word 0x3"},
      {{{2000, 0, 3, 1}}, "movement metadata record 0 has unsupported resource 0x7d0"},
  };
  for (const Case& c : cases) EXPECT_EQ(metadata_text(c.records), c.text);

  // Nineteen distinct sprites, 1 to 19, so the limit is met without tripping the repeat check.
  std::vector<MovementMetadataRecord> nineteen(19);
  for (std::uint32_t i = 0; i < 19; ++i) nineteen[i] = {i + 1, 0, 0, 1};
  EXPECT_EQ(metadata_text(nineteen), "ok");
  // The count is checked before any record.
  std::vector<MovementMetadataRecord> twenty(20, MovementMetadataRecord{0, 0, 9, 0});
  // Every one of these records also has an unsupported sprite and a bad loop word, so the count
  // text can only appear if the count is judged first.
  EXPECT_EQ(metadata_text(twenty), "movement metadata has 20 records; maximum is 19");
}

TEST(SimMovementResources, BuiltTableEndsAfterItsLastRecord) {
  const std::vector<MovementMetadataRecord> records = {{37, 65536, 1, 4}, {38, 32768, 0, 2}};
  const auto table = build_movement_metadata(records);
  ASSERT_TRUE(table.has_value());
  EXPECT_EQ(table->count, 2u);
  EXPECT_EQ(table->entries[0], records[0]);
  EXPECT_EQ(table->entries[1], records[1]);
  // Unused entries must hold default values because whole tables are compared with `==` elsewhere;
  // leftovers past the count would make equal tables differ.
  for (std::size_t i = 2; i < kMovementMetadataLimit; ++i)
    EXPECT_EQ(table->entries[i], MovementResource{}) << i;

  const std::vector<MovementMetadataRecord> repeated = {{37, 0, 0, 1}, {37, 0, 0, 1}};
  // Building refuses with the same text as the check. The second record, index 1, is named as the
  // repeat of index 0.
  EXPECT_EQ(build_movement_metadata(repeated).error().message(),
            "movement metadata resource 0x25 repeats record 0 at 1");
}

TEST(SimMovementResources, UnsupportedProfileChangesNothing) {
  for (std::uint32_t profile : {0u, 29u, 33u, 0x80000000u}) {
    RecordingSprites sprites;
    MovementMetadataTable table = table_of({37, 38});
    // A full copy, so the comparison after the refusal covers the count and the entries past it as
    // well.
    const MovementMetadataTable before = table;
    const auto result = ensure_mobility_profile(sprites, table, profile);
    ASSERT_FALSE(result.has_value()) << profile;
    EXPECT_EQ(result.error().message(), "The selected mobility resource profile is unsupported.");
    EXPECT_EQ(table, before);
    // Together with the empty lookup list this shows that the profile number is judged before the
    // sprite table is used at all.
    EXPECT_TRUE(sprites.loaded.empty());
    EXPECT_TRUE(sprites.lookups.empty());
  }
}

TEST(SimMovementResources, BungeeLoadsItsSpriteOnly) {
  RecordingSprites sprites;
  // A full table does not matter: the bungee adds nothing to it.
  MovementMetadataTable table = full_table();
  const MovementMetadataTable before = table;
  ASSERT_TRUE(ensure_mobility_profile(sprites, table, 30).has_value());
  EXPECT_EQ(sprites.loaded, std::vector<std::uint32_t>{21});
  // A lookup serves only to fill a new metadata record, and this profile adds none.
  EXPECT_TRUE(sprites.lookups.empty());
  EXPECT_EQ(table, before);
}

TEST(SimMovementResources, ParachuteAndTeleportAddTheirSprite) {
  struct Case {
    std::uint32_t profile;
    std::vector<std::uint32_t> loaded;
    std::uint32_t added;
  };
  for (const Case& c : {Case{31, {118, 119, 120}, kSpriteParachuteLanding},
                        Case{32, {309, 312, 318, 315}, kSpriteTeleportMovement}}) {
    RecordingSprites sprites;
    // Rate 45875 and divisor 12 differ from the double's defaults of 32768 and 6, so the new
    // record can match only if it was filled from the lookup.
    sprites.data[c.added] = ProviderEntry{0, c.added, 45875, 1, 12};
    MovementMetadataTable table = table_of({37, 46});
    // A word left behind an earlier, longer table is not part of the new one.
    table.entries[7] = MovementResource{99, 1, 1, 1};
    ASSERT_TRUE(ensure_mobility_profile(sprites, table, c.profile).has_value()) << c.profile;
    EXPECT_EQ(sprites.loaded, c.loaded);
    // Exactly one lookup at phase 0, for the metadata sprite alone; the profile's other sprites
    // are loaded but not looked up.
    EXPECT_EQ(sprites.lookups, (std::vector<std::pair<std::uint32_t, std::int32_t>>{{c.added, 0}}));
    EXPECT_EQ(table.count, 3u);
    EXPECT_EQ(table.entries[0].sprite, 37u);
    EXPECT_EQ(table.entries[1].sprite, 46u);
    EXPECT_EQ(table.entries[2], (MovementResource{c.added, 45875, 1, 12}));
    // Entry 7 was filled before the call and must be cleared by it, although it lies beyond both
    // the old count of 2 and the new count of 3.
    for (std::size_t i = 3; i < kMovementMetadataLimit; ++i)
      EXPECT_EQ(table.entries[i], MovementResource{}) << i;
  }
}

TEST(SimMovementResources, ParachuteTwiceAddsItsSpriteOnce) {
  RecordingSprites sprites;
  MovementMetadataTable table = table_of({37});
  ASSERT_TRUE(ensure_mobility_profile(sprites, table, 31).has_value());
  const MovementMetadataTable once = table;
  ASSERT_TRUE(ensure_mobility_profile(sprites, table, 31).has_value());
  EXPECT_EQ(table, once);
  EXPECT_EQ(table.count, 2u);
  // The second call finds sprite 120 already in the table and does not look it up again.
  EXPECT_EQ(sprites.lookups.size(), 1u);
  // The double drops repeated loads, so this list reads the same whether or not the second call
  // loaded the sprites again.
  EXPECT_EQ(sprites.loaded, (std::vector<std::uint32_t>{118, 119, 120}));
}

TEST(SimMovementResources, FullTableCannotTakeTheParachuteSprite) {
  RecordingSprites sprites;
  MovementMetadataTable table = full_table();
  // The nineteen entries plus the one the parachute needs make the twenty named in the message.
  const MovementMetadataTable before = table;
  const auto result = ensure_mobility_profile(sprites, table, 31);
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error().message(), "movement metadata has 20 records; maximum is 19");
  EXPECT_EQ(table, before);
  // The refusal comes before any sprite is read.
  EXPECT_TRUE(sprites.loaded.empty());
  EXPECT_TRUE(sprites.lookups.empty());

  // A full table that already holds the sprite needs nothing more.
  table.entries[18].sprite = kSpriteParachuteLanding;
  const MovementMetadataTable holding = table;
  ASSERT_TRUE(ensure_mobility_profile(sprites, table, 31).has_value());
  EXPECT_EQ(table, holding);
  // The sprites are still loaded when the record is already there; only the lookup and the append
  // are skipped.
  EXPECT_EQ(sprites.loaded, (std::vector<std::uint32_t>{118, 119, 120}));
}

TEST(SimMovementResources, OnlyFilledEntriesCount) {
  // An entry beyond the count is not filled: the sprite is added although a stale entry names it.
  RecordingSprites sprites;
  MovementMetadataTable table = table_of({37});
  table.entries[4] = MovementResource{315, 1, 0, 1};
  ASSERT_TRUE(ensure_mobility_profile(sprites, table, 32).has_value());
  EXPECT_EQ(table.count, 2u);
  EXPECT_EQ(table.entries[1].sprite, 315u);
  // The successful append also clears old entries past the new count, so the record at index 1 is
  // the only one left naming 315.
  EXPECT_EQ(table.entries[4], MovementResource{});
}

TEST(SimMovementResources, RefusalsLeaveTheTableAsItWas) {
  struct Case {
    std::string name;
    MovementMetadataTable table;
    std::function<void(RecordingSprites&)> arrange;
    std::string text;
    bool loads;  // whether the sprites were read before the refusal
  };
  // The first three tables are invalid before the call. They must be refused with nothing loaded,
  // so the existing records are checked ahead of the sprite load.
  MovementMetadataTable bad_loop = table_of({37, 38});
  bad_loop.entries[1].loop = 4;
  MovementMetadataTable bad_sprite = table_of({37, 38});
  // 0x500 is 1280, above the highest accepted sprite, 1023.
  bad_sprite.entries[0].sprite = 0x500;
  MovementMetadataTable repeated = table_of({37, 38, 37});
  const std::vector<Case> cases = {
      {"existing loop word", bad_loop, [](RecordingSprites&) {},
       "movement metadata record 1 has non-normalized loop word 0x4", false},
      {"existing sprite", bad_sprite, [](RecordingSprites&) {},
       "movement metadata record 0 has unsupported resource 0x500", false},
      {"existing repeat", repeated, [](RecordingSprites&) {},
       "movement metadata resource 0x25 repeats record 0 at 2", false},
      {"unreadable sprite file", table_of({37}),
       [](RecordingSprites& s) { s.load_failure = "Sprite file exceeds 16 MiB."; },
       "Sprite file exceeds 16 MiB.", false},
      {"sprite the table cannot supply", table_of({37}), [](RecordingSprites& s) { s.missing = 120; },
       "Match sprite 120 is missing.", true},
      {"looked-up loop word", table_of({37, 38}),
       [](RecordingSprites& s) {
         // The loop word 2 comes from the sprite table, not from the caller. The table already
         // holds two records, so the new one is reported as record 2, and it is refused only after
         // the load and the lookup have succeeded.
         s.data[120] = ProviderEntry{0, 120, 65536, 2, 4};
       },
       "movement metadata record 2 has non-normalized loop word 0x2", true},
  };
  for (const Case& c : cases) {
    RecordingSprites sprites;
    c.arrange(sprites);
    MovementMetadataTable table = c.table;
    // The parachute profile suits every case because it both loads sprites and needs a lookup, for
    // sprite 120.
    const auto result = ensure_mobility_profile(sprites, table, 31);
    ASSERT_FALSE(result.has_value()) << c.name;
    EXPECT_EQ(result.error().message(), c.text) << c.name;
    EXPECT_EQ(table, c.table) << c.name;
    // Fixes where each refusal falls: before or at the load nothing is recorded, while a lookup or
    // new-record failure comes after it.
    EXPECT_EQ(!sprites.loaded.empty(), c.loads) << c.name;
  }
}

}  // namespace
}  // namespace zk::sim
